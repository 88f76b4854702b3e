// Bytes written out readably for test messages: Esc as \E, other control
// bytes and bytes above 126 as \xNN.
#pragma once

#include <cstdio>
#include <string>

namespace veldrask::testing {

inline std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\E";
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace veldrask::testing
