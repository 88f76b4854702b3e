// The PC character set (code page 437): the Unicode character each of the 256
// codes shows, control codes included (1 is a smiling face), and an ASCII
// stand-in for each, for displays that have nothing better.
#pragma once

#include <cstdint>

namespace veldrask::host {

// The Unicode code point of each PC character (code 0 shows as a blank).
std::uint32_t cp437_code_point(std::uint8_t code);
// The ASCII stand-in of each PC character.
char cp437_ascii(std::uint8_t code);

}  // namespace veldrask::host
