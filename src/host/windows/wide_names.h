// Names as the wide (UTF-16) file calls take them. A name's bytes are PC
// character codes: each one becomes the Unicode character it shows
// (host/cp437.h), so that code 130 in a name opens café.pal; bytes 32..126
// stay themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veldrask::host::windows {

std::wstring cp437_to_wide(std::string_view bytes);
// UTF-16 back to codes; nothing when a unit has no code (most of Unicode,
// the halves of a surrogate pair).
std::optional<std::string> wide_to_cp437(std::wstring_view text);

}  // namespace veldrask::host::windows
