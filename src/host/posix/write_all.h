// Writing every byte to a descriptor that may take them in parts, or stop
// taking them (a terminal under flow control, a pipe nobody reads).
#pragma once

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
// the wait gave up.
bool write_all(int fd, std::string_view bytes, WriteWait& wait, int* error = nullptr);

}  // namespace veldrask::host::posix
