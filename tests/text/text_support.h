// Helpers shared by the text module's tests.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "error/numbered_error.h"
#include "support/errors.h"

namespace veldrask::text::testing {

using veldrask::testing::error_of;

inline std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }
inline double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// A double as its bit pattern and its shortest exact-enough decimal.
inline std::string describe(double value) {
  char out[64];
  std::snprintf(out, sizeof out, "0x%016llX (%.17g)", static_cast<unsigned long long>(bits_of(value)), value);
  return out;
}

// A text with control bytes, bytes above 126 and long runs made readable.
inline std::string escape(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == text[i]) ++run;
    const auto byte = static_cast<unsigned char>(text[i]);
    std::string one;
    if (byte == '"' || byte == '\\') {
      one = std::string("\\") + static_cast<char>(byte);
    } else if (byte >= 32 && byte < 127) {
      one = std::string(1, static_cast<char>(byte));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      one = hex;
    }
    if (run > 8) {
      out += "\" + " + std::to_string(run) + " x '" + one + "' + \"";
      i += run;
    } else {
      out += one;
      ++i;
    }
  }
  return out + "\"";
}

}  // namespace veldrask::text::testing
