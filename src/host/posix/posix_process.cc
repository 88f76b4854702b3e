#include "host/posix/posix_process.h"

#include <signal.h>

#include <cstdlib>

namespace veldrask::host::posix {

std::optional<Event> event_for_signal(int signal_number) {
  switch (signal_number) {
    case SIGTERM:
    case SIGHUP:
    case SIGQUIT:
    case SIGINT:
      return Event{EventKind::kEndRun, signal_number};
    case SIGWINCH:
      return Event{EventKind::kResized, 0};
    case SIGTSTP:
      return Event{EventKind::kStop, 0};
    case SIGCONT:
      return Event{EventKind::kResumed, 0};
    default:
      return std::nullopt;
  }
}

void PosixProcess::stop() { raise(SIGSTOP); }

void PosixProcess::exit(int code, int signal) {
  if (signal != 0) SignalPipe::die_by(signal);
  std::exit(code);
}

void PosixProcess::dispatch() {
  for (const int signal_number : signals_.take_pending()) {
    const std::optional<Event> event = event_for_signal(signal_number);
    if (event && handler_ != nullptr) handler_->on_event(*event);
  }
}

}  // namespace veldrask::host::posix
