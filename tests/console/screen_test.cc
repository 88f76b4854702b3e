// The screen model alone.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace veldrask::console {
namespace {

TEST(ScreenModel, ScrollTextAreaLeavesTheCursorAndRowTwentyFive) {
  Screen screen;
  screen.blank();
  for (int r = 1; r <= kRows; ++r) {
    screen.set_cursor(r, 1);
    for (int i = 0; i < 10; ++i) screen.write_char(static_cast<std::uint8_t>('a' + r - 1));
  }
  screen.set_cursor(7, 7);
  screen.scroll_text_area();
  EXPECT_EQ(screen.row(), 7);
  EXPECT_EQ(screen.column(), 7);
  EXPECT_EQ(row_text_trimmed(screen.frame(), 1), std::string(10, 'b'));
  EXPECT_EQ(row_text_trimmed(screen.frame(), 24), "");
  EXPECT_EQ(row_text_trimmed(screen.frame(), 25), std::string(10, 'y'));
}

}  // namespace
}  // namespace veldrask::console
