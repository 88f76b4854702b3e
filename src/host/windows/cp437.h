// The PC character set (code page 437) and UTF-16, both ways.
//
// Every byte has a glyph: 1..31 and 127 their pictures (1 is U+263A, the
// smiling face), 128..255 the accented letters, box drawing and symbols; 0
// shows as a blank. The same table names files (code 130, é, in a name is
// U+00E9) and turns typed characters into codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldrask::host::windows {

// The glyph of a byte.
wchar_t cp437_glyph(std::uint8_t code);

// The byte of a UTF-16 unit: U+0000..U+007F as themselves (control codes
// included), everything else through the glyph table. Nothing for a unit
// without a code (most of Unicode, the halves of a surrogate pair).
std::optional<std::uint8_t> cp437_code(wchar_t unit);

// A name's bytes as UTF-16, byte by byte through the glyph table; bytes
// 32..126 stay themselves.
std::wstring cp437_to_wide(std::string_view bytes);
// UTF-16 back to bytes; nothing when a unit has no code.
std::optional<std::string> wide_to_cp437(std::wstring_view text);

}  // namespace veldrask::host::windows
