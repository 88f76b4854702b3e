// Bytes to and from a host::FileSystem's handles, for the file system tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace veldrask::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One read call of up to `count` bytes, as text.
inline std::string read_some(host::FileSystem& fs, host::Handle handle, std::size_t count) {
  std::vector<std::uint8_t> buffer(count);
  const host::Result<std::size_t> got = fs.read(handle, buffer);
  EXPECT_TRUE(got.ok());
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.value));
}

}  // namespace veldrask::testing
