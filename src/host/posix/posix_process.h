// The process on a POSIX host: signals become the run's events. Every signal
// the run cares about is a byte on a self-pipe (signals.h); the host's waits
// watch the pipe beside their own descriptor and, when it is readable, hand
// what arrived to the event handler through dispatch().
#pragma once

#include <optional>

#include "host/events.h"
#include "host/posix/signals.h"
#include "host/process.h"

namespace veldrask::host::posix {

// The event a signal stands for; nothing for a signal the run ignores.
std::optional<Event> event_for_signal(int signal_number);

class PosixProcess final : public Process {
 public:
  explicit PosixProcess(SignalPipe& signals) : signals_(signals) {}

  void set_event_handler(EventHandler* handler) override { handler_ = handler; }
  void stop() override;
  [[noreturn]] void exit(int code, int signal) override;

  // The descriptor a wait watches for events: the signal pipe while there is
  // a handler, else -1 (the events then wait in the pipe, and no wait spins
  // on them).
  int event_fd() const { return handler_ != nullptr ? signals_.fd() : -1; }
  // Hands every signal that arrived to the handler, as its event.
  void dispatch();

  SignalPipe& signals() { return signals_; }

 private:
  SignalPipe& signals_;
  EventHandler* handler_ = nullptr;
};

}  // namespace veldrask::host::posix
