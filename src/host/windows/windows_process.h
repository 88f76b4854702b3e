// The process on Windows: control notifications as events, and the way out.
//
//   close, logoff, shutdown  -> end the run by the hang-up signal (status 129)
//   Ctrl-C, Ctrl-Break       -> the keys {3,46} and {0,0} while the console
//                               reads keys; else end the run by signal 2
//                               (status 130, as an interrupt on Linux)
//
// There is no job control: stop() returns at once.
#pragma once

#include <deque>

#include "host/process.h"
#include "host/streams.h"
#include "host/windows/host_waits.h"

namespace veldrask::host::windows {

// The signal number a notification ends the run by.
int signal_of(ControlKind kind);

class WindowsProcess final : public Process, public HostWaits {
 public:
  void set_event_handler(EventHandler* handler) override { handler_ = handler; }
  void stop() override {}
  // Sends what standard output holds, waits for a key on a console of the
  // program's own unless the ending had a wait of its own or a signal ends
  // it (exit_hold.h), then ExitProcess with the status.
  [[noreturn]] void exit(int code, int signal) override;
  void ending_had_key_wait() override;

  WaitOutcome wait(void* handle, int timeout_ms) override;
  void dispatch() override;
  void deliver(const Event& event) override;
  void set_keyboard(KeySink* keyboard) override { keyboard_ = keyboard; }

  // The streams flushed at the exit (null: none).
  void set_streams(Streams* streams) { streams_ = streams; }

 private:
  EventHandler* handler_ = nullptr;
  KeySink* keyboard_ = nullptr;
  Streams* streams_ = nullptr;
  // Requests that came while no handler was set.
  std::deque<Event> undelivered_;
};

}  // namespace veldrask::host::windows
