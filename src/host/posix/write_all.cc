#include "host/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace veldrask::host::posix {

bool write_all(int fd, std::string_view bytes, int stall_ms) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    pollfd ready{fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, stall_ms);
    if (polled == 0) return false;
    if (polled < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace veldrask::host::posix
