// The CP437 table both ways.
#include "host/windows/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace veldrask::host::windows {
namespace {

TEST(Cp437, EveryByteFrom1HasItsOwnGlyphThatLeadsBackToIt) {
  std::set<wchar_t> glyphs;
  for (int code = 1; code < 256; ++code) {
    const wchar_t glyph = cp437_glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << code << " shares glyph " << std::hex << int(glyph);
    // Control codes come back from their pictures, the rest from themselves.
    EXPECT_EQ(cp437_code(glyph), code) << "byte " << code;
  }
  EXPECT_EQ(cp437_glyph(0), L' ');
}

TEST(Cp437, NamesConvertBothWaysAndUnitsWithoutACodeStopTheWayBack) {
  EXPECT_EQ(cp437_to_wide("C:\\WORK\\CAF\x82.PAL"), L"C:\\WORK\\CAF\u00E9.PAL");
  EXPECT_EQ(cp437_to_wide("\x01\x7F\xE1\xFF"), L"\u263A\u2302\u00DF\u00A0");
  EXPECT_EQ(wide_to_cp437(L"Users\\Ren\u00E9e\\\u00C6ON"), "Users\\Ren\x82" "e\\\x92ON");
  EXPECT_EQ(wide_to_cp437(L"\u65E5\u672C"), std::nullopt);
  EXPECT_EQ(wide_to_cp437(L"caf\u00E9\u20AC"), std::nullopt);
  // Control units typed as characters are the control codes themselves.
  EXPECT_EQ(cp437_code(L'\x03'), 3);
  EXPECT_EQ(cp437_code(0xD800), std::nullopt);
}

}  // namespace
}  // namespace veldrask::host::windows
