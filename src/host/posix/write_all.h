// Writing every byte to a descriptor that may take them in parts, or stop
// taking them (a terminal under flow control, a pipe nobody reads).
#pragma once

#include <cstddef>
#include <string_view>

namespace veldrask::host::posix {

// Where a write waits while its descriptor is full.
class WriteWait {
 public:
  virtual ~WriteWait() = default;
  // Returns true once `fd` may take bytes again (or has failed: the write
  // then reports it), false when the write is to be given up. May end the
  // run by throwing.
  virtual bool wait_for_room(int fd) = 0;
};

// Writes all of `bytes` to `fd` without ever blocking in write() itself: the
// descriptor is non-blocking for the call (its flags are put back after,
// however the call ends), and while it is full the call waits in `wait`.
// False when the descriptor fails or the wait gives up: the rest is then
// dropped. `error`, when given, is set to the failure's errno, or to 0 when
// the wait gave up. A descriptor that `may_stall` says never waits for
// anyone is written as it is, without the flag's two calls around each
// write.
bool write_all(int fd, std::string_view bytes, WriteWait& wait, int* error = nullptr, bool guard = true);

// Whether a write to `fd` can wait for another process for ever: a
// terminal, a pipe or FIFO, a socket, a device. A regular file, a block
// device and the null device (with the other memory devices) take every
// write at once or fail. True when the descriptor cannot be asked.
bool may_stall(int fd);

// For an ending that gave up writing to a terminal that takes nothing: what
// is queued for the terminal is dropped, and `bytes` (what puts its modes
// back) take their place, to arrive once it takes output again. Where the
// terminal refuses them even so (its output stopped by flow control), a
// detached process of their own writes them as soon as output resumes and
// then ends (it also ends when the terminal goes away). Never blocks; only
// calls that a signal handler may make.
void queue_after_stall(int fd, const char* bytes, std::size_t length);

}  // namespace veldrask::host::posix
