/*
 * Finds the key for a typed character by indexing a table that starts at the space.
 */
#include "host/pc_key.h"

#include <array>

namespace veldrask::host {

namespace {

// For printable ASCII 32..126.
constexpr std::array<std::uint8_t, 95> kUsScanCodes = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // ' '..'/'
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // '0'..'?'
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // '@'..'O'
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // 'P'..'_'
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // '`'..'o'
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // 'p'..'~'
};

}  // namespace

std::uint8_t us_scan_code(int character) {
  // Keeps the index within 0..94. 'A' (65) reads entry 33 and 'a' (97) entry 65; both hold 30, as
  // shifted and plain characters share a key.
  if (character < 32 || character > 126) return 0;
  return kUsScanCodes[static_cast<std::size_t>(character - 32)];
}

}  // namespace veldrask::host
