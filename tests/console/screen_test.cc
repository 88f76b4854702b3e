// The screen model and the console's operations, memory-only.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "error/numbered_error.h"
#include "fakes/fake_streams.h"
#include "support/counted_endings.h"
#include "support/errors.h"

namespace veldrask::console {
namespace {

using veldrask::testing::error_of;

// The cursor's cell, and whether it stands in the pending wrap there.
struct Position {
  int row;
  int column;
  bool pending_wrap = false;
  bool operator==(const Position&) const = default;
};
constexpr bool kPendingWrap = true;

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << ", " << p.column << (p.pending_wrap ? ", pending wrap" : "") << ")";
}

Position cursor(const Console& console) {
  return {console.screen().row(), console.screen().column(), console.screen().pending_wrap()};
}

// A console on the screen, standard input and output not redirected.
class ConsoleTest : public ::testing::Test {
 protected:
  host::FakeStreams streams_{false, false};
  Console console_{streams_, nullptr};

  std::string row(int r) const { return row_text_trimmed(console_.screen(), r); }
  // Fills every row with its own letter, so that moves of rows show.
  void fill_rows() {
    for (int r = 1; r <= kRows; ++r) {
      console_.move_cursor(r, 1);
      console_.write_text(std::string(10, static_cast<char>('a' + r - 1)));
    }
  }
};

TEST_F(ConsoleTest, EightyCharactersFillTheRowAndLeaveThePendingWrap) {
  console_.move_cursor(5, 1);
  console_.write_text(std::string(80, 'x'));
  EXPECT_EQ(cursor(console_), (Position{5, 80, kPendingWrap}));
  EXPECT_EQ(row(5), std::string(80, 'x'));
  EXPECT_EQ(row(6), "");

  // A move leaves the pending wrap without a line end.
  console_.move_cursor(5, 10);
  EXPECT_EQ(cursor(console_), (Position{5, 10}));
  EXPECT_EQ(row(6), "");

  // A character in the pending wrap goes to column 1 of the next row.
  console_.move_cursor(5, 80);
  console_.write_text("y");
  EXPECT_EQ(cursor(console_), (Position{5, 80, kPendingWrap}));
  console_.write_text("z");
  EXPECT_EQ(row(6), "z");
  EXPECT_EQ(cursor(console_), (Position{6, 2}));
}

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
  EXPECT_EQ(row_text_trimmed(screen, 23), std::string(78, ' ') + "ab");
  EXPECT_EQ(row_text_trimmed(screen, 24), "c");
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
    EXPECT_EQ(row_text_trimmed(screen, 6), c.next_row) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(row_text_trimmed(screen, 5), std::string(80, '=')) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(ConsoleTest, FitRule) {
  struct Case {
    int column;
    int length;
    Position end;
    std::string next_row;  // what the row below the start row holds afterwards
  };
  const Case cases[] = {
      {75, 10, {11, 11}, std::string(10, 'x')},               // 6 columns left: a line end first
      {71, 10, {10, 80, kPendingWrap}, ""},                   // fits exactly
      {1, 100, {11, 21}, std::string(20, 'x')},               // wraps by put_char
      {2, 80, {11, 80, kPendingWrap}, std::string(80, 'x')},  // starts on the next row
      {50, 0, {10, 50}, ""},                                  // an empty text causes nothing
      {80, 1, {10, 80, kPendingWrap}, ""},
      {80, 2, {11, 3}, "xx"},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr);
    console.move_cursor(10, c.column);
    console.write_text(std::string(static_cast<std::size_t>(c.length), 'x'));
    EXPECT_EQ(cursor(console), c.end) << "column " << c.column << " length " << c.length;
    EXPECT_EQ(row_text_trimmed(console.screen(), 11), c.next_row) << "column " << c.column << " length " << c.length;
  }
}

TEST_F(ConsoleTest, OnePassAndCharacterByCharacterGiveTheSameScreen) {
  const std::string texts[] = {"hello", std::string(80, 'a'), "tab\there", "bell\a!", std::string(37, 'q')};
  host::FakeStreams other_streams(false, false);
  Console other(other_streams, nullptr);
  console_.set_colors(14, 4);
  other.set_colors(14, 4);
  for (int start : {1, 30, 44, 79}) {
    for (const std::string& text : texts) {
      console_.move_cursor(12, start);
      other.move_cursor(12, start);
      console_.write_text(text);
      // The fit rule, then the characters one by one.
      if (!text.empty() && start > 1 && static_cast<int>(text.size()) > 80 - (start - 1)) other.output().line_end();
      for (char ch : text) other.output().put_char(static_cast<std::uint8_t>(ch));
      for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
          ASSERT_EQ(console_.screen().cell(r, c), other.screen().cell(r, c)) << r << "," << c;
        }
      }
      ASSERT_EQ(cursor(console_), cursor(other));
    }
  }
}

TEST_F(ConsoleTest, LineEndOnTheLastTextRowScrollsRowsOneToTwentyFour) {
  fill_rows();
  console_.set_colors(14, 4);
  console_.move_cursor(24, 5);
  console_.write_line("");
  EXPECT_EQ(cursor(console_), (Position{24, 1}));
  EXPECT_EQ(row(1), std::string(10, 'b'));
  EXPECT_EQ(row(23), std::string(10, 'x'));
  EXPECT_EQ(row(24), "");
  for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(console_.screen().cell(24, c).attribute, 0x4E);
  EXPECT_EQ(row(25), std::string(10, 'y'));
  EXPECT_EQ(console_.screen().cell(25, 1).attribute, 0x07);

  // From row 25 too: the text area scrolls, the cursor goes to row 24.
  console_.move_cursor(25, 11);
  console_.output().line_end();
  EXPECT_EQ(cursor(console_), (Position{24, 1}));
  EXPECT_EQ(row(1), std::string(10, 'c'));
  EXPECT_EQ(row(25), std::string(10, 'y'));
}

TEST_F(ConsoleTest, ALineEndLeavesTheRestOfTheRowAlone) {
  console_.move_cursor(3, 1);
  console_.write_text("abcdef");
  console_.move_cursor(3, 3);
  console_.output().line_end();
  EXPECT_EQ(row(3), "abcdef");
  EXPECT_EQ(cursor(console_), (Position{4, 1}));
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
  EXPECT_EQ(row_text_trimmed(screen, 1), std::string(10, 'b'));
  EXPECT_EQ(row_text_trimmed(screen, 24), "");
  EXPECT_EQ(row_text_trimmed(screen, 25), std::string(10, 'y'));
}

TEST_F(ConsoleTest, AdvanceToColumn) {
  struct Case {
    int start;  // the column counted: 81 is the pending wrap, after 80 characters
    int argument;
    int blanks;
    bool line_end;
  };
  const Case cases[] = {
      {1, 36, 35, false}, {50, 36, 35, true},  {1, 0, 0, false},   {1, 1, 0, false},
      {1, 81, 0, false},  {81, 80, 79, true},  {36, 36, 0, false}, {10, -5, 0, true},
      {1, 161, 0, false}, {1, 160, 79, false}, {81, 1, 0, true},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr);
    console.move_cursor(5, 1);
    const std::string marks(static_cast<std::size_t>(c.start - 1), '#');
    console.write_text(marks);
    console.advance_to_column(c.argument);
    const int target = c.blanks + 1;
    EXPECT_EQ(cursor(console), (Position{c.line_end ? 6 : 5, c.line_end ? target : c.start + c.blanks}))
        << "start " << c.start << " argument " << c.argument;
    EXPECT_EQ(row_text_trimmed(console.screen(), 5), marks);
  }
}

TEST_F(ConsoleTest, SetColorsBuildsTheAttribute) {
  struct Case {
    int foreground;
    int background;
    int attribute;  // -1: error 5
  };
  const Case cases[] = {
      {14, 4, 78}, {7, 0, 7},   {31, 4, 207}, {7, 12, 71}, {16, 15, 240},
      {32, 0, -1}, {7, 16, -1}, {-1, 0, -1},  {0, -1, -1}, {256, 0, -1},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr);
    console.set_colors(2, 1);
    const int error = error_of([&] { console.set_colors(c.foreground, c.background); });
    if (c.attribute < 0) {
      EXPECT_EQ(error, err::kIllegalFunctionCall) << c.foreground << "," << c.background;
      EXPECT_EQ(console.screen().attribute(), 0x12);
      EXPECT_EQ(console.screen().colors().foreground, 2);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(console.screen().attribute(), c.attribute) << c.foreground << "," << c.background;
      EXPECT_EQ(console.screen().colors().background, c.background);
    }
  }
}

TEST_F(ConsoleTest, CellsKeepTheirColoursWhenTheColoursChange) {
  console_.write_text("a");
  console_.set_colors(14, 4);
  console_.write_text("b");
  EXPECT_EQ(console_.screen().cell(1, 1).attribute, 0x07);
  EXPECT_EQ(console_.screen().cell(1, 2).attribute, 0x4E);
}

TEST_F(ConsoleTest, ClearScreenBlanksAllRowsInTheCurrentColours) {
  fill_rows();
  console_.set_colors(14, 4);
  console_.clear_screen();
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(console_.screen().cell(r, c), (Cell{' ', 0x4E}));
  }
  EXPECT_EQ(cursor(console_), (Position{1, 1}));
}

TEST_F(ConsoleTest, MoveCursorRanges) {
  struct Case {
    int row;
    int column;
    bool allowed;
  };
  const Case cases[] = {
      {25, 1, true}, {24, 80, true}, {1, 1, true},   {26, 1, false},  {0, 1, false},
      {1, 0, false}, {1, 81, false}, {-1, 1, false}, {256, 1, false}, {1, -3, false},
  };
  for (const Case& c : cases) {
    console_.move_cursor(3, 4);
    const int error = error_of([&] { console_.move_cursor(c.row, c.column); });
    EXPECT_EQ(error, c.allowed ? 0 : err::kIllegalFunctionCall) << c.row << "," << c.column;
    EXPECT_EQ(cursor(console_), (c.allowed ? Position{c.row, c.column} : Position{3, 4}));
  }
}

TEST_F(ConsoleTest, ControlCodes) {
  struct Case {
    int code;
    Position from;
    Position to;
  };
  const Case cases[] = {
      {7, {5, 5}, {5, 5}},
      {10, {5, 5}, {6, 1}},
      {13, {5, 5}, {6, 1}},
      {11, {5, 5}, {1, 1}},
      {28, {5, 5}, {5, 6}},
      {28, {5, 80}, {6, 1}},
      {28, {5, 80, kPendingWrap}, {6, 1}},
      {28, {24, 80}, {24, 80}},
      {28, {24, 80, kPendingWrap}, {24, 80, kPendingWrap}},
      {28, {25, 80}, {25, 80}},
      {28, {25, 3}, {25, 4}},
      {29, {5, 5}, {5, 4}},
      {29, {5, 1}, {4, 80}},
      {29, {1, 1}, {1, 1}},
      {29, {25, 1}, {25, 1}},
      {29, {5, 80, kPendingWrap}, {5, 80}},
      {29, {1, 80, kPendingWrap}, {1, 80}},
      {29, {25, 5}, {25, 4}},
      {30, {5, 5}, {4, 5}},
      {30, {1, 5}, {1, 5}},
      {30, {25, 5}, {25, 5}},
      {30, {5, 80, kPendingWrap}, {4, 80, kPendingWrap}},
      {31, {5, 5}, {6, 5}},
      {31, {24, 5}, {24, 5}},
      {31, {25, 5}, {25, 5}},
      {31, {23, 80, kPendingWrap}, {24, 80, kPendingWrap}},
      {31, {24, 80, kPendingWrap}, {24, 80, kPendingWrap}},
      // A line end in the pending wrap is one line end, not two.
      {13, {5, 80, kPendingWrap}, {6, 1}},
      {10, {5, 80, kPendingWrap}, {6, 1}},
      {11, {5, 80, kPendingWrap}, {1, 1}},
      {7, {5, 80, kPendingWrap}, {5, 80, kPendingWrap}},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr);
    console.move_cursor(c.from.row, c.from.column);
    if (c.from.pending_wrap) console.output().put_char('#');
    ASSERT_EQ(cursor(console), c.from);
    console.output().put_char(static_cast<std::uint8_t>(c.code));
    EXPECT_EQ(cursor(console), c.to) << "code " << c.code << " from " << c.from;
    for (int r = 1; r <= kRows; ++r) {
      const bool marked = c.from.pending_wrap && r == c.from.row;
      EXPECT_EQ(row_text_trimmed(console.screen(), r), marked ? std::string(79, ' ') + "#" : "")
          << "code " << c.code << " placed something on row " << r;
    }
  }
}

TEST_F(ConsoleTest, FormFeedClearsInTheCurrentColours) {
  fill_rows();
  console_.set_colors(1, 2);
  console_.move_cursor(9, 9);
  console_.output().put_char(12);
  EXPECT_EQ(cursor(console_), (Position{1, 1}));
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(console_.screen().cell(r, 40), (Cell{' ', 0x21}));
}

TEST_F(ConsoleTest, TabPlacesBlanksToTheNextStop) {
  struct Case {
    Position from;
    Position to;
  };
  const Case cases[] = {
      {{3, 1}, {3, 9}},
      {{3, 8}, {3, 9}},
      {{3, 9}, {3, 17}},
      {{3, 73}, {3, 80, kPendingWrap}},
      {{3, 80}, {3, 80, kPendingWrap}},
      {{3, 80, kPendingWrap}, {4, 9}},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr);
    console.set_colors(0, 7);
    console.move_cursor(c.from.row, c.from.column);
    if (c.from.pending_wrap) console.output().put_char('#');
    console.output().put_char(9);
    EXPECT_EQ(cursor(console), c.to) << "from " << c.from;
    // The blanks are placed in the current colours.
    const int last = c.to.pending_wrap ? c.to.column : c.to.column - 1;
    EXPECT_EQ(console.screen().cell(c.to.row, last).attribute, 0x70) << "from " << c.from;
  }
}

TEST_F(ConsoleTest, OtherLowCodesArePlacedAsGlyphs) {
  for (int code : {0, 1, 8, 27, 127, 255}) {
    console_.move_cursor(2, 2);
    console_.output().put_char(static_cast<std::uint8_t>(code));
    EXPECT_EQ(console_.screen().cell(2, 2).code, code);
    EXPECT_EQ(cursor(console_), (Position{2, 3}));
  }
}

TEST_F(ConsoleTest, CursorIsHiddenWhenTheConsoleWritesMovesOrPolls) {
  const std::function<void()> operations[] = {
      [&] { console_.write_text("a"); },
      [&] { console_.move_cursor(2, 2); },
      [&] { console_.clear_screen(); },
      [&] { console_.advance_to_column(20); },
  };
  for (const auto& operation : operations) {
    console_.show_cursor(CursorShape{4, 7});
    EXPECT_TRUE(console_.screen().frame().cursor_visible);
    EXPECT_EQ(console_.screen().frame().cursor_shape, (CursorShape{4, 7}));
    operation();
    EXPECT_FALSE(console_.screen().frame().cursor_visible);
  }
}

// --- Standard output not the console ------------------------------------------

class RedirectedOutputTest : public ::testing::Test {
 protected:
  host::FakeStreams streams_{false, true};
  Console console_{streams_, nullptr};
};

TEST_F(RedirectedOutputTest, WrittenBytesGoToStandardOutputWithTheirRules) {
  console_.write_text(std::string("a\nb\rc\0d", 7));
  EXPECT_EQ(streams_.output(), std::string("a\r\nb\r\ncd"));
  EXPECT_EQ(row_text_trimmed(console_.screen(), 1), "");
  streams_.clear_output();

  // No line end at column 81: 100 bytes in one go.
  console_.write_line(std::string(100, 'x'));
  EXPECT_EQ(streams_.output(), "\r\n" + std::string(100, 'x') + "\r\n");
  streams_.clear_output();

  const std::string controls = "\a\t\x0b\x0c\x1c\x1d\x1e\x1f";
  console_.write_text(controls);
  EXPECT_EQ(streams_.output(), controls);
  EXPECT_EQ(row_text_trimmed(console_.screen(), 1), "");
}

TEST_F(RedirectedOutputTest, StreamColumnDrivesTheFitRuleAndAdvanceToColumn) {
  struct Step {
    std::string text;
    int advance;        // 0: write the text
    std::string bytes;  // what reaches standard output
  };
  const Step steps[] = {
      {std::string(75, 'a'), 0, std::string(75, 'a')},
      {"0123456789", 0, "\r\n0123456789"},    // column 76: 10 do not fit
      {"", 20, std::string(9, ' ')},          // column 11 to 20
      {"", 5, "\r\n" + std::string(4, ' ')},  // already past 5
      {"\t", 0, "\t"},                        // column 9
      {"", 9, ""},
      {"\x0b", 0, "\x0b"},  // column 1 again
      {"", 3, "  "},
      {"\x0c", 0, "\x0c"},
      {std::string(80, 'b'), 0, std::string(80, 'b')},  // column 81
      {"c", 0, "\r\nc"},
  };
  for (const Step& step : steps) {
    streams_.clear_output();
    if (step.advance != 0) {
      console_.advance_to_column(step.advance);
    } else {
      console_.write_text(step.text);
    }
    EXPECT_EQ(streams_.output(), step.bytes) << "text " << step.text.size() << " advance " << step.advance;
  }
}

TEST_F(RedirectedOutputTest, ClearColoursAndMovesStillActOnTheScreen) {
  console_.set_colors(14, 4);
  console_.clear_screen();
  console_.move_cursor(25, 3);
  EXPECT_EQ(streams_.output(), "");
  EXPECT_EQ(console_.screen().cell(25, 80), (Cell{' ', 0x4E}));
  EXPECT_EQ(cursor(console_), (Position{25, 3}));
  EXPECT_EQ(error_of([&] { console_.move_cursor(0, 0); }), err::kIllegalFunctionCall);
}

TEST_F(RedirectedOutputTest, EditorEchoStaysOnTheScreen) {
  console_.move_cursor(3, 45);
  console_.output().echo_char('s');
  console_.output().echo_char(1);
  console_.output().echo_line_end();
  EXPECT_EQ(streams_.output(), "");
  EXPECT_EQ(row_text(console_.screen(), 3).substr(44, 2), "s\x01");
  EXPECT_EQ(cursor(console_), (Position{4, 1}));
  console_.output().write_to_redirected_stdout("sunset");
  EXPECT_EQ(streams_.output(), "sunset");
}

TEST(ConsoleOutput, AcceptedLineIsWrittenOnlyWhenRedirected) {
  host::FakeStreams streams(false, false);
  Console console(streams, nullptr);
  console.output().write_to_redirected_stdout("sunset");
  EXPECT_EQ(streams.output(), "");
  EXPECT_TRUE(console.output().stdout_is_console());
  EXPECT_TRUE(console.output().stdin_is_console());
}

// --- The fatal report -----------------------------------------------------------

TEST(ConsoleReport, OnTheScreenAtTheCursorScrollingAtTheBottom) {
  host::FakeStreams streams(false, false);
  Console console(streams, nullptr);
  console.move_cursor(3, 10);
  console.write_text("typed");
  console.report().write("\r\nFile not found\r\n");
  EXPECT_EQ(row_text_trimmed(console.screen(), 3), std::string(9, ' ') + "typed");
  EXPECT_EQ(row_text_trimmed(console.screen(), 4), "File not found");
  EXPECT_EQ(cursor(console), (Position{5, 1}));

  // At the bottom a line end scrolls the text area, so that the next line
  // does not overwrite the report; but only when something follows it: the
  // last line end leaves the picture as it is, the cursor below it on row
  // 25.
  console.write_text("keep");
  console.move_cursor(24, 1);
  console.report().write("one\r\ntwo\r\n");
  EXPECT_EQ(row_text_trimmed(console.screen(), 4), "keep");
  EXPECT_EQ(row_text_trimmed(console.screen(), 23), "one");
  EXPECT_EQ(row_text_trimmed(console.screen(), 24), "two");
  EXPECT_EQ(cursor(console), (Position{25, 1}));
  // Then each line end scrolls one row, as more follows it.
  console.report().write("\r\n\r\nthree");
  EXPECT_EQ(row_text_trimmed(console.screen(), 20), "one");
  EXPECT_EQ(row_text_trimmed(console.screen(), 21), "two");
  EXPECT_EQ(row_text_trimmed(console.screen(), 22), "");
  EXPECT_EQ(row_text_trimmed(console.screen(), 23), "");
  EXPECT_EQ(row_text_trimmed(console.screen(), 24), "three");
  EXPECT_EQ(cursor(console), (Position{24, 6}));
  // A move of the cursor to row 25 is not the report's: a line end there
  // goes to row 24 and scrolls nothing.
  console.report().write("\r\n");
  console.move_cursor(25, 1);
  console.report().write("\r\n");
  EXPECT_EQ(cursor(console), (Position{24, 1}));
  EXPECT_EQ(row_text_trimmed(console.screen(), 24), "three");
}

TEST(ConsoleReport, ToRedirectedOutputTheCursorStillFollowsTheLineEnds) {
  host::FakeStreams streams(false, true);
  Console console(streams, nullptr);
  console.move_cursor(3, 10);
  console.report().write("\r\nFile not found in module ");
  console.report().write("\r");
  console.report().write("\n");
  EXPECT_EQ(streams.output(), "\r\nFile not found in module \r\n");
  EXPECT_EQ(row_text_trimmed(console.screen(), 4), "");
  EXPECT_EQ(cursor(console), (Position{5, 1}));
}

// --- Keys from a redirected standard input ---------------------------------------

TEST(ConsoleKeys, PollReadsRedirectedInputAndEndsTheRunAtItsEnd) {
  host::FakeStreams streams(true, false, std::string("a\0", 2));
  Console console(streams, nullptr);
  testing::CountedEndings endings;
  console.keyboard().set_endings(&endings);
  EXPECT_EQ(console.poll_key(), "a");
  EXPECT_EQ(console.poll_key(), std::string(1, '\0'));
  EXPECT_EQ(endings.input_ends, 0);
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(endings.input_ends, 1);
  EXPECT_FALSE(console.output().stdin_is_console());
}

// The line editor's keys: a redirected standard input's bytes, then nothing
// at its end, which is the editor's to report; the bytes of a standard input
// that is the console but gives no terminal keys end the run at their end.
TEST(ConsoleKeys, EditorKeysFromStandardInput) {
  host::FakeStreams streams(true, false, "\x7f\x1b");
  Console console(streams, nullptr);
  testing::CountedEndings endings;
  console.keyboard().set_endings(&endings);
  EXPECT_EQ(console.keyboard().next_key(), (PcKey{127, 0}));
  EXPECT_EQ(console.keyboard().next_key(), (PcKey{27, 0}));
  EXPECT_EQ(console.keyboard().next_key(), std::nullopt);
  EXPECT_EQ(endings.input_ends, 0);

  host::FakeStreams console_streams(false, false, "x");
  Console on_console(console_streams, nullptr);
  on_console.keyboard().set_endings(&endings);
  EXPECT_EQ(on_console.keyboard().next_key(), (PcKey{'x', 0}));
  EXPECT_EQ(on_console.keyboard().next_key(), (PcKey{13, host::scan::kEnter}));
  EXPECT_EQ(endings.input_ends, 1);
}

}  // namespace
}  // namespace veldrask::console
