// The PC character set's table, both ways.
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace veldrask::host {
namespace {

TEST(Cp437, EveryCodeFromOneShowsItsOwnCharacterThatLeadsBackToIt) {
  std::set<std::uint32_t> shown;
  for (int code = 1; code < 256; ++code) {
    const std::uint32_t code_point = cp437_code_point(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(shown.insert(code_point).second) << "code " << code << " shares U+" << std::hex << code_point;
    EXPECT_EQ(cp437_from_code_point(code_point), code) << "code " << code;
  }
  EXPECT_EQ(cp437_code_point(0), 0x20u);
}

TEST(Cp437, ControlCharactersAreTheirOwnCodesAndTheRestOfUnicodeHasNone) {
  const struct {
    std::uint32_t code_point;
    std::optional<std::uint8_t> code;
  } rows[] = {
      // Typed as control characters.
      {0x00, 0},
      {0x03, 3},
      {0x1B, 27},
      {0x7F, 127},
      // The pictures of the control codes.
      {0x263A, 1},
      {0x25BC, 31},
      {0x2302, 127},
      // Letters and the no-break space.
      {0xE9, 130},
      {0xC6, 146},
      {0xDF, 225},
      {0xA0, 255},
      // The euro sign, a CJK character, half a surrogate pair, an emoji.
      {0x20AC, std::nullopt},
      {0x65E5, std::nullopt},
      {0xD800, std::nullopt},
      {0x1F600, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp437_from_code_point(row.code_point), row.code) << "U+" << std::hex << row.code_point;
  }
}

}  // namespace
}  // namespace veldrask::host
