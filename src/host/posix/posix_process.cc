#include "host/posix/posix_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

namespace {

struct ProcessEntry {
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
};

// The state, the parent and the group of a process, from /proc/PID/stat:
// "PID (NAME) STATE PPID PGRP ...", the name possibly holding blanks and
// parentheses of its own.
bool read_entry(const char* pid_text, ProcessEntry& entry) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid_text);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  const char* after_name = std::strrchr(text, ')');
  if (after_name == nullptr) return false;
  int parent = 0;
  int group = 0;
  if (std::sscanf(after_name + 1, " %c %d %d", &entry.state, &parent, &group) != 3) return false;
  entry.parent = parent;
  entry.group = group;
  return true;
}

}  // namespace

bool in_orphaned_process_group() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  // What a shell is to its jobs.
  const auto keeps_job_control = [&](pid_t parent) {
    if (parent <= 0) return false;
    const pid_t parent_group = getpgid(parent);
    return parent_group >= 0 && parent_group != group && getsid(parent) == session;
  };
  if (keeps_job_control(getppid())) return false;
  // The other members of the group, if any.
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return false;
  const pid_t self = getpid();
  bool seen_self = false;
  bool orphaned = true;
  while (const dirent* item = readdir(processes)) {
    if (std::strspn(item->d_name, "0123456789") != std::strlen(item->d_name)) continue;
    ProcessEntry entry;
    if (!read_entry(item->d_name, entry) || entry.group != group || entry.state == 'Z') continue;
    if (std::atoi(item->d_name) == self) seen_self = true;
    if (keeps_job_control(entry.parent)) {
      orphaned = false;
      break;
    }
  }
  closedir(processes);
  // A /proc that does not show this process is another namespace's.
  return orphaned && seen_self;
}

void PosixProcess::stop() { signals_.stop_process(); }

void PosixProcess::exit(int code, int signal) {
  // An ending cut short while it gave the terminal back (by a signal that
  // came while it did so) leaves it taken over.
  signals_.give_back_terminal();
  if (signal == 0) signal = signals_.end_signal();
  if (signal == 0) signal = signals_.pending_unwatched_ending();
  if (signal != 0) SignalPipe::die_by(signal);
  std::exit(code);
}

void PosixProcess::dispatch() {
  for (const int signal_number : signals_.take_pending()) {
    const std::optional<Event> event = event_for_signal(signal_number);
    if (!event || handler_ == nullptr) continue;
    if (event->kind == EventKind::kStop && in_orphaned_process_group()) continue;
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
  // A run that had nothing to wait for until now watches its signals from
  // here on; without the pipes, a signal still interrupts the poll.
  signals_.watch();
  for (;;) {
    // Without the end pipe only the flag the handler sets tells.
    if (signals_.end_fd() < 0 && !ending() && signals_.end_signal() != 0) end_run_now();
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
