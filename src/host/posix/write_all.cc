#include "host/posix/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace veldrask::host::posix {

namespace {

// O_NONBLOCK on a descriptor for as long as the object lives. The flag
// belongs to the open file description, which the shell may share (a
// terminal on standard output), so it is never left behind.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && (flags_ & O_NONBLOCK) == 0) fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~NonBlocking() {
    if (flags_ >= 0 && (flags_ & O_NONBLOCK) == 0) fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
};

// Whether writing to the terminal on `fd` now would be to the program that
// held it (its group `own_group`) or to the shell it came back to (the
// session's leader): not to another program that has taken it since. A
// terminal that is not the writer's controlling one cannot tell, and counts
// as the program's.
bool terminal_still_ours(int fd, pid_t own_group) {
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground < 0) return true;
  return foreground == own_group || foreground == tcgetsid(fd);
}

// The detached writer of queue_after_stall: in a process group of its own,
// out of the program's working folder (which may be on a file system to be
// unmounted), with the default signal actions and no descriptor but the
// terminal's, it waits until the terminal takes output and writes the bytes
// as long as the terminal's foreground is the program's group or its shell.
// Signals that were pending for the program are dropped (setting a signal
// to be ignored drops it), among them the hang-up its terminal sends the
// program's group when the program ends before the writer has left that
// group; a hang-up stays ignored (a terminal that goes away ends the writer
// through its poll), and so does a background write's stop signal.
[[noreturn]] void write_when_output_resumes(int fd, const char* bytes, std::size_t length, pid_t own_group) {
  setpgid(0, 0);
  if (chdir("/") != 0) _exit(0);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    action.sa_handler = SIG_IGN;
    sigaction(signal_number, &action, nullptr);
    action.sa_handler = SIG_DFL;
    if (signal_number != SIGHUP && signal_number != SIGTTOU) sigaction(signal_number, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (fd > 0) close_range(0, static_cast<unsigned>(fd) - 1, 0);
  close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
  while (length > 0) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, -1);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    if (!terminal_still_ours(fd, own_group)) break;
    const ssize_t done = ::write(fd, bytes, length);
    if (done > 0) {
      bytes += done;
      length -= static_cast<std::size_t>(done);
    } else if (done < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      break;
    }
  }
  _exit(0);
}

}  // namespace

void queue_after_stall(int fd, const char* bytes, std::size_t length) {
  if (fd < 0 || length == 0) return;
  tcflush(fd, TCOFLUSH);
  ssize_t done = 0;
  int write_errno = 0;
  {
    const NonBlocking non_blocking(fd);
    done = ::write(fd, bytes, length);
    write_errno = errno;
  }
  if (done < 0) {
    // A terminal that went away takes nothing, now or later.
    if (write_errno != EAGAIN && write_errno != EWOULDBLOCK && write_errno != EINTR) return;
    done = 0;
  }
  if (static_cast<std::size_t>(done) >= length) return;
  // Forked twice, so that the writer is nobody's child to wait for.
  const pid_t own_group = getpgrp();
  const pid_t child = _Fork();
  if (child < 0) return;
  if (child == 0) {
    if (_Fork() == 0) write_when_output_resumes(fd, bytes + done, length - static_cast<std::size_t>(done), own_group);
    _exit(0);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
}

bool may_stall(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return true;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return false;
#ifdef __linux__
  // Linux's memory devices, major 1: null, zero, full, random and the others.
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1) return false;
#endif
  return true;
}

bool write_all(int fd, std::string_view bytes, WriteWait& wait, int* error, bool guard) {
  if (bytes.empty()) return true;
  std::optional<NonBlocking> non_blocking;
  if (guard) non_blocking.emplace(fd);
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (error != nullptr) *error = errno;
      return false;
    }
    if (!wait.wait_for_room(fd)) {
      if (error != nullptr) *error = 0;
      return false;
    }
  }
  return true;
}

}  // namespace veldrask::host::posix
