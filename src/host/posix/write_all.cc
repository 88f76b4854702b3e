#include "host/posix/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

bool write_all(int fd, std::string_view bytes, WriteWait& wait, int* error) {
  if (bytes.empty()) return true;
  const NonBlocking non_blocking(fd);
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
