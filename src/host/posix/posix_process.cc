#include "host/posix/posix_process.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>

namespace veldrask::host::posix {

std::optional<Event> event_for_signal(int signal_number) {
  if (ends_the_run(signal_number)) return Event{EventKind::kEndRun, signal_number};
  switch (signal_number) {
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
  // An ending cut short while it gave the terminal back (by a signal that
  // came during the restore) leaves it taken over.
  signals_.restore_terminal();
  if (signal == 0) signal = signals_.end_signal();
  if (signal != 0) SignalPipe::die_by(signal);
  std::exit(code);
}

void PosixProcess::dispatch() {
  for (const int signal_number : signals_.take_pending()) {
    const std::optional<Event> event = event_for_signal(signal_number);
    if (!event || handler_ == nullptr) continue;
    if (event->kind == EventKind::kEndRun) {
      if (ending()) continue;
      begin_ending();
    }
    handler_->on_event(*event);
  }
}

void PosixProcess::begin_ending() {
  if (!give_up_at_) give_up_at_ = Clock::now() + std::chrono::milliseconds(kRestoreBoundMs);
}

void PosixProcess::end_run_now() {
  begin_ending();
  if (handler_ != nullptr) handler_->on_event(Event{EventKind::kEndRun, signals_.end_signal()});
}

bool PosixProcess::wait_for_room(int fd) {
  for (;;) {
    int timeout = -1;
    if (ending()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*give_up_at_ - Clock::now()).count();
      if (left <= 0) return false;
      timeout = static_cast<int>(left);
    }
    // While the run goes on, the only signals a full descriptor waits for
    // are those that end it; a negative descriptor is left out by poll.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {ending() ? -1 : signals_.end_fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (fds[0].revents != 0) return true;
    end_run_now();
  }
}

}  // namespace veldrask::host::posix
