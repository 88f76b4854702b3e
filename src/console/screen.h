// The screen model: 25 rows of 80 cells (a character byte and an attribute),
// the cursor, the current pair of colours and the cursor's visibility and
// shape. Every rule for placing characters, ending lines and scrolling the
// text area (rows 1..24 scroll, row 25 never does) lives here, the fatal
// report's own included; it does no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/frame.h"

namespace veldrask::console {

using host::Cell;
using host::CursorShape;

inline constexpr int kRows = host::kScreenRows;
inline constexpr int kColumns = host::kScreenColumns;
inline constexpr int kTextRows = host::kTextRows;  // rows 1..24 scroll; row 25 never does

class Screen {
 public:
  const Cell& cell(int row, int column) const { return frame_.at(row, column); }

  // The cursor's cell: row 1..25, column 1..80.
  int row() const { return frame_.cursor_row; }
  int column() const { return frame_.cursor_column; }
  // The pending wrap: a character was placed in column 80 and the cursor
  // stands there still, but the next character goes to column 1 of the next
  // row (a line end first), and a line end only moves it there. Moves up and
  // down keep it; every other move leaves it.
  bool pending_wrap() const { return pending_wrap_; }
  // The column the writing rules count from: the cursor's, or 81, the one
  // after the last, in the pending wrap.
  int write_column() const { return pending_wrap_ ? kColumns + 1 : column(); }
  // Moves the cursor to a cell, out of the pending wrap; a line end of the
  // report that has not scrolled yet is forgotten.
  void set_cursor(int row, int column) {
    place(row, column);
    scroll_held_ = false;
  }

  // The current pair of colours as they were set, 0..31 and 0..15.
  struct Colors {
    int foreground;
    int background;
  };
  Colors colors() const { return {foreground_, background_}; }
  // (background mod 8) * 16 + (foreground mod 16), plus 128 for foreground 16..31.
  std::uint8_t attribute() const;
  void set_colors_unchecked(int foreground, int background);

  // Shown or hidden, with the shape it takes when shown; `frame()` tells both.
  void set_cursor_visible(bool visible, CursorShape shape = {});

  // A character as the console writes it: the control codes 9 (to the next
  // tab stop), 10 and 13 (line end), 11 (home), 12 (clear), 28 to 31 (cursor
  // moves) act; every other code is put. The bell (7) is not the model's and
  // is put like any other code: callers sound it instead.
  void write_char(std::uint8_t code);
  // Column 1 of the next row; from row 24 or 25 the text area scrolls and
  // the cursor goes to row 24. True when it scrolled.
  bool line_end();
  // Rows 2..24 move up one row; row 24 becomes blank in the current colours.
  void scroll_text_area();
  // Every cell blank in the current colours.
  void blank();

  // The fatal report's bytes, written outside the model's own operations:
  // after each line end (13 10) the cursor goes to column 1 of the next row,
  // row 24 at most; a 13 alone goes to column 1, a 10 alone to the next row;
  // every other byte is stored as it is (no code acts). A line end on row 24
  // scrolls the text area only once more is written after it, and until then
  // the cursor stands on row 25, below the text area; any other write or
  // move forgets that scroll. `elsewhere`: the bytes went to a redirected
  // standard output instead, and the cursor only follows their line ends.
  void write_report(std::string_view bytes, bool elsewhere);

  // What a display shows of the screen.
  const host::Frame& frame() const { return frame_; }

 private:
  Cell& cell(int row, int column) { return frame_.at(row, column); }
  // Stores a character at the cursor in the current colours and moves the
  // cursor right, into the pending wrap from column 80; from the pending
  // wrap it goes to the next row first.
  void put(std::uint8_t code);
  void store_and_advance(std::uint8_t code);
  // The report's line end to the next row: to its column 1, or keeping the
  // cursor's column (and its pending wrap); and a byte of the report.
  void report_line_end(bool to_column_one);
  void report_to_row(int row, bool to_column_one);
  void report_put(std::uint8_t code);
  void place(int row, int column) {
    frame_.cursor_row = row;
    frame_.cursor_column = column;
    pending_wrap_ = false;
  }
  // Another row, the column and the pending wrap kept.
  void place_on_row(int row) { frame_.cursor_row = row; }
  void move_to_row(int row) {
    place_on_row(row);
    scroll_held_ = false;
  }
  bool scroll_held() const { return scroll_held_ && row() == kRows; }
  // The scroll a report's line end put off, now that more follows it.
  void settle_held_scroll();

  host::Frame frame_{};
  bool pending_wrap_ = false;     // see pending_wrap()
  bool scroll_held_ = false;      // a report's line end on row 24 has not scrolled yet
  bool report_after_cr_ = false;  // the report's last byte was 13
  int foreground_ = 7;
  int background_ = 0;
};

// --- The rules a redirected standard output shares with the screen ----------

// Tab stops stand at columns 9, 17, 25, ...
constexpr bool is_tab_stop(int column) { return column > 1 && (column - 1) % 8 == 0; }

// A text of `length` bytes written from `column` starts on the next line
// when it does not fit in what is left of this one; an empty text, or one
// written from the line's start, never does (a longer one then wraps).
constexpr bool starts_on_next_line(int column, int length) {
  return length > 0 && column > 1 && length > kColumns - (column - 1);
}

// The 80 character bytes of a row of a frame, for tests and dumps.
std::string row_text(const host::Frame& frame, int row);
// The row's text with trailing blanks removed.
std::string row_text_trimmed(const host::Frame& frame, int row);

}  // namespace veldrask::console
