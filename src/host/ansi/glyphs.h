// The glyphs of the PC character set (code page 437), as the bytes that show
// them on the user's terminal: UTF-8 in a UTF-8 locale, the locale's own
// character where it has one of a single byte, a near ASCII character
// elsewhere. No entry holds a control byte, so no stored byte ever reaches
// the terminal as one, and every entry other than UTF-8 is one byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace veldrask::host::ansi {

using GlyphTable = std::array<std::string, 256>;

// The glyph bytes for the character set `codeset` (nl_langinfo(CODESET)).
GlyphTable build_glyph_table(const std::string& codeset);

}  // namespace veldrask::host::ansi
