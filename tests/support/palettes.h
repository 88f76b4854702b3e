// A sample 256-colour text palette and the binary palette it converts to.
#pragma once

#include <string>

namespace veldrask::testing {

// Colour k is k, (7k mod 256), 255 - k: every byte value occurs, 0Dh, 0Ah and
// 1Ah among them. Lines end in `line_end`.
inline std::string sample_palette_text(const std::string& line_end = "\r\n") {
  std::string out = "JASC-PAL" + line_end + "0100" + line_end + "256" + line_end;
  for (int k = 0; k < 256; ++k) {
    out += std::to_string(k) + " " + std::to_string((k * 7) % 256) + " " + std::to_string(255 - k) + line_end;
  }
  return out;
}

// The 770 bytes that sample_palette_text() converts to.
inline std::string sample_palette_bytes() {
  std::string out;
  for (int k = 0; k < 256; ++k) {
    out += static_cast<char>(k);
    out += static_cast<char>((k * 7) % 256);
    out += static_cast<char>(255 - k);
  }
  return out + "\r\n";
}

}  // namespace veldrask::testing
