// Writing every byte to a descriptor that may take them in parts.
#pragma once

#include <string_view>

namespace veldrask::host::posix {

// Writes all of `bytes` to `fd`, repeating interrupted and partial writes and
// waiting (up to `stall_ms` milliseconds at a time; -1: for ever) while a
// non-blocking descriptor is full. False when the descriptor fails or stays
// full for longer than that: the rest is then dropped.
bool write_all(int fd, std::string_view bytes, int stall_ms);

}  // namespace veldrask::host::posix
