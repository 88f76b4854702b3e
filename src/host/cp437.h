// The PC character set (code page 437): the Unicode character each of the 256
// codes shows, control codes included (1 is a smiling face), an ASCII
// stand-in for each, for displays that have nothing better, and the way back
// from Unicode, for hosts whose names and typed characters come as Unicode.
#pragma once

#include <cstdint>
#include <optional>

namespace veldrask::host {

// The Unicode code point of each PC character (code 0 shows as a blank).
std::uint32_t cp437_code_point(std::uint8_t code);
// The ASCII stand-in of each PC character.
char cp437_ascii(std::uint8_t code);
// The PC character of a Unicode code point: U+0000..U+007F as themselves
// (control characters included), any other through the characters the
// codes show (U+263A is 1, U+00E9 is 130, U+2302 is 127); nothing for a
// code point that no code shows.
std::optional<std::uint8_t> cp437_from_code_point(std::uint32_t code_point);

}  // namespace veldrask::host
