// The screen model alone.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace veldrask::console {
namespace {

// The pending wrap is the screen's own: what a terminal is given is the cell
// the cursor stands on, column 80.
TEST(ScreenModel, PendingWrapIsShownOnTheLastColumnAndLeftByTheNextCharacter) {
  Screen screen;
  screen.set_cursor(24, 79);
  screen.write_char('a');
  EXPECT_FALSE(screen.pending_wrap());
  EXPECT_EQ(screen.write_column(), 80);
  screen.write_char('b');
  EXPECT_TRUE(screen.pending_wrap());
  EXPECT_EQ(screen.write_column(), 81);
  EXPECT_EQ(screen.frame().cursor_row, 24);
  EXPECT_EQ(screen.frame().cursor_column, 80);
  // From row 24 the next character scrolls the text area first.
  screen.write_char('c');
  EXPECT_FALSE(screen.pending_wrap());
  EXPECT_EQ(row_text_trimmed(screen.frame(), 23), std::string(78, ' ') + "ab");
  EXPECT_EQ(row_text_trimmed(screen.frame(), 24), "c");
  EXPECT_EQ(screen.column(), 2);
}

// The fatal report's bytes in the pending wrap: a byte goes to the next
// row's column 1, a line feed alone keeps the column (and the pending wrap)
// on the next row, a carriage return goes to column 1.
TEST(ScreenModel, ReportBytesInThePendingWrap) {
  struct Case {
    const char* bytes;
    int row;
    int column;
    bool pending_wrap;
    const char* next_row;
  };
  const Case cases[] = {
      {"x", 6, 2, false, "x"}, {"\n", 6, 80, true, ""},   {"\nx", 7, 2, false, ""},
      {"\r", 5, 1, false, ""}, {"\r\n", 6, 1, false, ""},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.blank();
    screen.set_cursor(5, 1);
    for (int i = 0; i < kColumns; ++i) screen.write_char('=');
    ASSERT_TRUE(screen.pending_wrap());
    screen.write_report(c.bytes, false);
    EXPECT_EQ(screen.row(), c.row) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(screen.column(), c.column) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(screen.pending_wrap(), c.pending_wrap) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(row_text_trimmed(screen.frame(), 6), c.next_row) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(row_text_trimmed(screen.frame(), 5), std::string(80, '=')) << ::testing::PrintToString(c.bytes);
  }
}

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
