// The process on a POSIX host: signals become the run's events. Every signal
// the run cares about is a byte on a self-pipe (signals.h); the host's waits
// watch the pipe beside their own descriptor and, when it is readable, hand
// what arrived to the event handler through dispatch(). A write that waits
// for a full terminal or pipe watches only for the signals that end the
// run, and once the run ends by one, no write waits for long.
#pragma once

#include <chrono>
#include <optional>

#include "host/events.h"
#include "host/posix/signals.h"
#include "host/posix/write_all.h"
#include "host/process.h"

namespace veldrask::host::posix {

// The event a signal stands for; nothing for a signal the run ignores.
std::optional<Event> event_for_signal(int signal_number);

// Whether the process's group is orphaned: no member has its parent in
// another group of the same session, so no shell's job control is there to
// continue it after a stop (a session leader started by a terminal
// emulator, say). Read from /proc; false when that cannot be told, and a
// stop is then tried (stop() leaves it to the kernel, which skips it for an
// orphaned group).
bool in_orphaned_process_group();

class PosixProcess final : public Process, public WriteWait {
 public:
  explicit PosixProcess(SignalPipe& signals) : signals_(signals) {}

  void set_event_handler(EventHandler* handler) override { handler_ = handler; }
  // Stops as SIGTSTP's default action does; a SIGCONT follows either way.
  void stop() override;
  // Puts back a terminal that is still taken over, then ends by `signal`,
  // or else by a signal that ended the run without a wait acting on it
  // (it came while no wait was watching, or after the run, or was held back
  // in a run that never watched its signals), or with `code`.
  [[noreturn]] void exit(int code, int signal) override;

  // The descriptor a wait watches for events: the signal pipe while there is
  // a handler, else -1 (the events then wait in the pipe, and no wait spins
  // on them).
  int event_fd() const { return handler_ != nullptr ? signals_.fd() : -1; }
  // Hands every signal that arrived to the handler, as its event. A second
  // request to end the run, while it ends, is not handed on, nor a stop
  // request in an orphaned process group: it is ignored, as the kernel
  // ignores it where its default action is left.
  void dispatch();

  // Waits until `fd` takes bytes, the signals watched from then on. A
  // signal that ends the run, arriving meanwhile (or held back before),
  // ends it from here (its event goes to the handler). While the run ends
  // by a signal, waits only until kRestoreBoundMs after that began, then
  // gives up.
  bool wait_for_room(int fd) override;

  SignalPipe& signals() { return signals_; }
  // True once the run ends by a signal: writes then wait only briefly.
  bool ending() const { return give_up_at_.has_value(); }

 private:
  using Clock = std::chrono::steady_clock;

  void begin_ending();
  // The first signal that ended the run, as an event to the handler.
  void end_run_now();

  SignalPipe& signals_;
  EventHandler* handler_ = nullptr;
  // When the writes of an ending by a signal stop waiting.
  std::optional<Clock::time_point> give_up_at_;
};

}  // namespace veldrask::host::posix
