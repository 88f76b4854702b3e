// The console's operations on the screen and on a redirected standard
// output, memory-only.
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "error/numbered_error.h"
#include "fakes/fake_streams.h"
#include "support/counted_endings.h"
#include "support/errors.h"

namespace veldrask::console {
namespace {

using veldrask::testing::error_of;

// The cursor's cell, and whether it stands in the pending wrap there.
struct Position {
  // Rows and columns count from 1, as in the console's own calls, so the top left cell is {1, 1}.
  int row;
  int column;
  bool pending_wrap = false;
  // The comparison covers pending_wrap too, so an expected Position{5, 10} also demands that no
  // wrap is pending.
  bool operator==(const Position&) const = default;
};
constexpr bool kPendingWrap = true;

// Lets gtest print a Position readably when a comparison fails, or when a test streams one into
// its message.
std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << ", " << p.column << (p.pending_wrap ? ", pending wrap" : "") << ")";
}

// In the pending wrap cursor_column() stays at 80 while write_column() goes on to 81. Comparing
// with kColumns therefore tells that state from a cursor merely moved to column 80.
Position cursor(const Console& console) {
  return {console.cursor_row(), console.cursor_column(), console.write_column() > kColumns};
}

// A console on the screen, standard input and output not redirected.
class ConsoleTest : public ::testing::Test {
 protected:
  // The first flag redirects standard input, the second standard output. Members are initialised
  // in declaration order, so streams_ and endings_ must stay above console_, whose constructor
  // takes them.
  host::FakeStreams streams_{false, false};
  testing::CountedEndings endings_;
  // The null pointer means no terminal is attached, so the tests look at the result in frame().
  Console console_{streams_, nullptr, endings_};

  std::string row(int r) const { return row_text_trimmed(console_.frame(), r); }
  // Fills every row with its own letter, so that moves of rows show.
  void fill_rows() {
    // Row 1 gets 'a', row 24 'x' and row 25 'y'. Ten characters stay well clear of column 80, so
    // no row wraps or scrolls. The cursor ends at row 25, column 11.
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
  // The "y" replaces the last 'x' in column 80. Only the character after it causes the move to row
  // 6.
  EXPECT_EQ(cursor(console_), (Position{5, 80, kPendingWrap}));
  console_.write_text("z");
  EXPECT_EQ(row(6), "z");
  EXPECT_EQ(cursor(console_), (Position{6, 2}));
}

TEST_F(ConsoleTest, FitRule) {
  struct Case {
    int column;
    int length;
    Position end;
    std::string next_row;  // what the row below the start row holds afterwards
  };
  // A text gets a line end first when it is longer than the columns left and the cursor is past
  // column 1. From column 80 one column is left: "x" fits and leaves the pending wrap, while "xx"
  // goes to row 11 and ends at column 3. From column 1 a line end would gain nothing, so 100
  // characters fill row 10 and 20 run over.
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
    // A new console for each case keeps row 11 free of what an earlier case wrote.
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr, endings_);
    console.move_cursor(10, c.column);
    console.write_text(std::string(static_cast<std::size_t>(c.length), 'x'));
    EXPECT_EQ(cursor(console), c.end) << "column " << c.column << " length " << c.length;
    EXPECT_EQ(row_text_trimmed(console.frame(), 11), c.next_row) << "column " << c.column << " length " << c.length;
  }
}

TEST_F(ConsoleTest, OnePassAndCharacterByCharacterGiveTheSameScreen) {
  const std::string texts[] = {"hello", std::string(80, 'a'), "tab\there", "bell\a!", std::string(37, 'q')};
  host::FakeStreams other_streams(false, false);
  Console other(other_streams, nullptr, endings_);
  console_.set_colors(14, 4);
  other.set_colors(14, 4);
  // From column 44 there are 37 columns left, so the 37 'q's fit exactly. From 79 only two are
  // left, and even "hello" starts on the next row.
  for (int start : {1, 30, 44, 79}) {
    for (const std::string& text : texts) {
      console_.move_cursor(12, start);
      other.move_cursor(12, start);
      console_.write_text(text);
      // The fit rule, then the characters one by one.
      if (starts_on_next_line(start, static_cast<int>(text.size()))) other.line_end();
      other.write_wrapping(text);
      for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
          // Whole cells are compared, attribute included. ASSERT stops at the first difference, as
          // one misplaced character could otherwise report hundreds of cells.
          ASSERT_EQ(console_.frame().at(r, c), other.frame().at(r, c)) << r << "," << c;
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
  // An empty text causes no line end of its own under the fit rule, so exactly one line end
  // happens here and the rows move up once.
  console_.write_line("");
  EXPECT_EQ(cursor(console_), (Position{24, 1}));
  EXPECT_EQ(row(1), std::string(10, 'b'));
  EXPECT_EQ(row(23), std::string(10, 'x'));
  EXPECT_EQ(row(24), "");
  // The row uncovered by the scroll is blanked in the current colours: background 4 * 16 +
  // foreground 14 = 78 = 0x4E.
  for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(console_.frame().at(24, c).attribute, 0x4E);
  EXPECT_EQ(row(25), std::string(10, 'y'));
  // Row 25 lies outside the scrolled area, so it keeps both its letters and the 7 on 0 they were
  // written in.
  EXPECT_EQ(console_.frame().at(25, 1).attribute, 0x07);

  // From row 25 too: the text area scrolls, the cursor goes to row 24.
  console_.move_cursor(25, 11);
  console_.line_end();
  EXPECT_EQ(cursor(console_), (Position{24, 1}));
  EXPECT_EQ(row(1), std::string(10, 'c'));
  EXPECT_EQ(row(25), std::string(10, 'y'));
}

TEST_F(ConsoleTest, ALineEndLeavesTheRestOfTheRowAlone) {
  console_.move_cursor(3, 1);
  console_.write_text("abcdef");
  console_.move_cursor(3, 3);
  console_.line_end();
  // The line end moves the cursor and erases nothing: "cdef", from the cursor's column on, is
  // still there.
  EXPECT_EQ(row(3), "abcdef");
  EXPECT_EQ(cursor(console_), (Position{4, 1}));
}

TEST_F(ConsoleTest, AdvanceToColumn) {
  struct Case {
    int start;  // the column counted: 81 is the pending wrap, after 80 characters
    int argument;
    int blanks;
    bool line_end;
  };
  // Arguments above 80 are reduced by whole rows of 80: 81 and 161 mean column 1, 160 means column
  // 80. Arguments below 1 count as column 1. A target left of the counted column is reached on the
  // next row, so from 50 to 36 takes a line end and 35 blanks.
  const Case cases[] = {
      {1, 36, 35, false}, {50, 36, 35, true},  {1, 0, 0, false},   {1, 1, 0, false},
      {1, 81, 0, false},  {81, 80, 79, true},  {36, 36, 0, false}, {10, -5, 0, true},
      {1, 161, 0, false}, {1, 160, 79, false}, {81, 1, 0, true},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr, endings_);
    console.move_cursor(5, 1);
    // Writing start - 1 marks from column 1 brings the counted column to start. For 81 that is 80
    // marks, which a plain cursor move could not stand in for, as 81 is not a column to move to.
    const std::string marks(static_cast<std::size_t>(c.start - 1), '#');
    console.write_text(marks);
    console.advance_to_column(c.argument);
    const int target = c.blanks + 1;
    // After a line end the blanks count from column 1, otherwise from the start column: {50, 36}
    // ends at row 6, column 36, and {1, 160} at row 5, column 1 + 79 = 80.
    EXPECT_EQ(cursor(console), (Position{c.line_end ? 6 : 5, c.line_end ? target : c.start + c.blanks}))
        << "start " << c.start << " argument " << c.argument;
    EXPECT_EQ(row_text_trimmed(console.frame(), 5), marks);
  }
}

TEST_F(ConsoleTest, SetColorsBuildsTheAttribute) {
  struct Case {
    int foreground;
    int background;
    int attribute;  // -1: error 5
  };
  // The attribute is the low four bits of the foreground, plus the low three bits of the
  // background times 16, plus 128 for a foreground of 16 or more. So 31 on 4 gives 15 + 64 + 128 =
  // 207, and 7 on 12 gives 7 + 4 * 16 = 71. Foregrounds outside 0 to 31 and backgrounds outside 0
  // to 15 are refused.
  const Case cases[] = {
      {14, 4, 78}, {7, 0, 7},   {31, 4, 207}, {7, 12, 71}, {16, 15, 240},
      {32, 0, -1}, {7, 16, -1}, {-1, 0, -1},  {0, -1, -1}, {256, 0, -1},
  };
  for (const Case& c : cases) {
    host::FakeStreams streams(false, false);
    Console console(streams, nullptr, endings_);
    // A known starting pair, attribute 1 * 16 + 2 = 0x12, makes it visible that a refused call
    // changes neither colour.
    console.set_colors(2, 1);
    const int error = error_of([&] { console.set_colors(c.foreground, c.background); });
    // The attribute is the one the next character written takes.
    console.write_text("x");
    const int attribute = console.frame().at(1, 1).attribute;
    if (c.attribute < 0) {
      EXPECT_EQ(error, err::kIllegalFunctionCall) << c.foreground << "," << c.background;
      EXPECT_EQ(attribute, 0x12);
      EXPECT_EQ(console.colors().foreground, 2);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(attribute, c.attribute) << c.foreground << "," << c.background;
      // colors() reports the background as it was given, so 12 comes back as 12 although the
      // attribute holds only 4 of it.
      EXPECT_EQ(console.colors().background, c.background);
    }
  }
}

TEST_F(ConsoleTest, CellsKeepTheirColoursWhenTheColoursChange) {
  console_.write_text("a");
  console_.set_colors(14, 4);
  console_.write_text("b");
  EXPECT_EQ(console_.frame().at(1, 1).attribute, 0x07);
  EXPECT_EQ(console_.frame().at(1, 2).attribute, 0x4E);
}

TEST_F(ConsoleTest, ClearScreenBlanksAllRowsInTheCurrentColours) {
  fill_rows();
  console_.set_colors(14, 4);
  console_.clear_screen();
  // The loop takes in row 25 as well: clearing covers the whole screen, unlike scrolling, which
  // stops at row 24.
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(console_.frame().at(r, c), (Cell{' ', 0x4E}));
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
    // Every case starts from the same cell, so that a refused move can be seen to leave the cursor
    // where it was.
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
  // Codes 28 to 31 move the cursor right, left, up and down without writing. Right and left run on
  // between rows 1 to 24 but stop at the ends of that area, and row 25 is closed off: no move here
  // enters or leaves it. Up and down keep the pending wrap. Left from the pending wrap only drops
  // it, staying on column 80, while right from it goes to the next row.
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
    Console console(streams, nullptr, endings_);
    console.move_cursor(c.from.row, c.from.column);
    // A pending wrap cannot be reached by a move, so a '#' is written in column 80 to bring it
    // about.
    if (c.from.pending_wrap) console.write_wrapping("#");
    ASSERT_EQ(cursor(console), c.from);
    console.write_wrapping(std::string(1, static_cast<char>(c.code)));
    EXPECT_EQ(cursor(console), c.to) << "code " << c.code << " from " << c.from;
    for (int r = 1; r <= kRows; ++r) {
      // The setup's '#' in column 80 is the one character allowed on the screen. Anything else
      // means the code was placed as a glyph.
      const bool marked = c.from.pending_wrap && r == c.from.row;
      EXPECT_EQ(row_text_trimmed(console.frame(), r), marked ? std::string(79, ' ') + "#" : "")
          << "code " << c.code << " placed something on row " << r;
    }
  }
}

TEST_F(ConsoleTest, FormFeedClearsInTheCurrentColours) {
  fill_rows();
  console_.set_colors(1, 2);
  console_.move_cursor(9, 9);
  console_.write_wrapping("\x0c");
  EXPECT_EQ(cursor(console_), (Position{1, 1}));
  // Column 40 was never reached by the ten letters of fill_rows(), so its attribute, 2 * 16 + 1 =
  // 0x21, shows that blank cells are recoloured too.
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(console_.frame().at(r, 40), (Cell{' ', 0x21}));
}

TEST_F(ConsoleTest, TabPlacesBlanksToTheNextStop) {
  struct Case {
    Position from;
    Position to;
  };
  // The stops are 8 columns apart: 1, 9, 17 and so on up to 73. From 73 the blanks fill the row to
  // column 80 and leave the pending wrap. A tab in the pending wrap first goes to the next row,
  // then places eight blanks there and ends at column 9.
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
    Console console(streams, nullptr, endings_);
    console.set_colors(0, 7);
    console.move_cursor(c.from.row, c.from.column);
    if (c.from.pending_wrap) console.write_wrapping("#");
    console.write_wrapping("\t");
    EXPECT_EQ(cursor(console), c.to) << "from " << c.from;
    // The blanks are placed in the current colours.
    const int last = c.to.pending_wrap ? c.to.column : c.to.column - 1;
    EXPECT_EQ(console.frame().at(c.to.row, last).attribute, 0x70) << "from " << c.from;
  }
}

TEST_F(ConsoleTest, OtherLowCodesArePlacedAsGlyphs) {
  for (int code : {0, 1, 8, 27, 127, 255}) {
    console_.move_cursor(2, 2);
    console_.write_wrapping(std::string(1, static_cast<char>(code)));
    // The code must come back as an unsigned byte: 255 may be negative as a char, yet the cell has
    // to hold 255.
    EXPECT_EQ(console_.frame().at(2, 2).code, code);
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
    // Shown again for each operation, because the one before has hidden it.
    console_.show_cursor(CursorShape{4, 7});
    EXPECT_TRUE(console_.frame().cursor_visible);
    EXPECT_EQ(console_.frame().cursor_shape, (CursorShape{4, 7}));
    operation();
    EXPECT_FALSE(console_.frame().cursor_visible);
  }
}

// --- Standard output not the console ------------------------------------------

class RedirectedOutputTest : public ::testing::Test {
 protected:
  // Only standard output is redirected here. Written text is then looked for in streams_.output(),
  // and the frame should stay blank.
  host::FakeStreams streams_{false, true};
  testing::CountedEndings endings_;
  Console console_{streams_, nullptr, endings_};
};

TEST_F(RedirectedOutputTest, WrittenBytesGoToStandardOutputWithTheirRules) {
  // The length is given because the text holds a zero byte, at which a plain literal would end. A
  // lone line feed or carriage return goes out as CR LF, and the zero byte is dropped.
  console_.write_text(std::string("a\nb\rc\0d", 7));
  EXPECT_EQ(streams_.output(), std::string("a\r\nb\r\ncd"));
  EXPECT_EQ(row_text_trimmed(console_.frame(), 1), "");
  streams_.clear_output();

  // No line end at column 81: 100 bytes in one go.
  console_.write_line(std::string(100, 'x'));
  // The leading line end comes from the fit rule: "cd" left the stream at column 3, where 100
  // characters do not fit. Once at column 1 they go out unbroken.
  EXPECT_EQ(streams_.output(), "\r\n" + std::string(100, 'x') + "\r\n");
  streams_.clear_output();

  // Unlike the line feed and carriage return, these codes go out unchanged and do not act on the
  // screen.
  const std::string controls = "\a\t\x0b\x0c\x1c\x1d\x1e\x1f";
  console_.write_text(controls);
  EXPECT_EQ(streams_.output(), controls);
  EXPECT_EQ(row_text_trimmed(console_.frame(), 1), "");
}

TEST_F(RedirectedOutputTest, StreamColumnDrivesTheFitRuleAndAdvanceToColumn) {
  struct Step {
    std::string text;
    int advance;        // 0: write the text
    std::string bytes;  // what reaches standard output
  };
  // The steps form one sequence, each starting at the column the last one left, so their order
  // matters. The form feed also returns to column 1: from column 3, the 80 'b's after it would
  // have needed a line end first.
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
    // Empties the collected bytes so that each step is compared alone. The stream column lives on
    // in console_.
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
  // Row 25, column 80 is the far corner of the screen, so its colours show that the clearing
  // reached the last cell.
  EXPECT_EQ(console_.frame().at(25, 80), (Cell{' ', 0x4E}));
  EXPECT_EQ(cursor(console_), (Position{25, 3}));
  // The range check on moves holds with redirected output as well.
  EXPECT_EQ(error_of([&] { console_.move_cursor(0, 0); }), err::kIllegalFunctionCall);
}

}  // namespace
}  // namespace veldrask::console
