#include "host/posix_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace veldrask::host {

PosixStreams::PosixStreams(int signal_fd)
    : stdin_redirected_(isatty(STDIN_FILENO) == 0),
      stdout_redirected_(isatty(STDOUT_FILENO) == 0),
      signal_fd_(signal_fd) {}

PosixStreams::~PosixStreams() { flush_stdout(); }

bool PosixStreams::stdin_byte_ready() {
  if (at_end_ || position_ < buffered_) return true;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

int PosixStreams::read_stdin_byte() {
  if (position_ >= buffered_) flush_stdout();
  while (position_ >= buffered_) {
    if (at_end_) return -1;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
    const int count = signal_fd_ >= 0 ? 2 : 1;
    int ready = poll(fds, count, 0);
    if (ready == 0) {
      // Nothing there yet: whatever is shown should be seen while waiting.
      if (wait_hook_) wait_hook_();
      ready = poll(fds, count, -1);
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      at_end_ = true;
      return -1;
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0 && signal_hook_) {
      signal_hook_();
      continue;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t got = read(STDIN_FILENO, buffer_, sizeof buffer_);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      // The end of the input, or input that cannot be read any more.
      at_end_ = true;
      return -1;
    }
    buffered_ = static_cast<int>(got);
    position_ = 0;
  }
  return buffer_[position_++];
}

void PosixStreams::write_stdout(std::string_view bytes) {
  // Collected, so that a run costs a few write calls rather than one a byte.
  pending_output_.append(bytes);
  if (pending_output_.size() >= 4096) flush_stdout();
}

void PosixStreams::flush_stdout() {
  const char* data = pending_output_.data();
  std::size_t left = pending_output_.size();
  while (left > 0) {
    const ssize_t done = write(STDOUT_FILENO, data, left);
    if (done < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A non-blocking output that is full: wait until it takes more.
        pollfd fd{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&fd, 1, -1) >= 0 || errno == EINTR) continue;
      }
      // A closed or failing standard output cannot report anything itself.
      break;
    }
    data += done;
    left -= static_cast<std::size_t>(done);
  }
  pending_output_.clear();
}

}  // namespace veldrask::host
