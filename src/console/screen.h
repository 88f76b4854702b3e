// The screen model: 25 rows of 80 cells (a character byte and an attribute),
// the cursor, the current pair of colours and the cursor's visibility and
// shape. The model's own rules for placing characters, line ends and the
// scrolling of the text area live here; it does no I/O.
#pragma once

#include <cstdint>
#include <string>

#include "host/frame.h"

namespace veldrask::console {

using host::Cell;
using host::CursorShape;

inline constexpr int kRows = host::kScreenRows;
inline constexpr int kColumns = host::kScreenColumns;
inline constexpr int kTextRows = 24;  // rows 1..24 scroll; row 25 never does
inline constexpr int kPendingWrapColumn = 81;

class Screen {
 public:
  const Cell& cell(int row, int column) const { return frame_.at(row, column); }
  Cell& cell(int row, int column) { return frame_.at(row, column); }

  // The cursor: row 1..25, column 1..81.
  int row() const { return frame_.cursor_row; }
  int column() const { return frame_.cursor_column; }
  void set_cursor(int row, int column) {
    frame_.cursor_row = row;
    frame_.cursor_column = column;
  }
  // The cursor stands after the last column: the next character goes to
  // column 1 of the next row, a line end only moves it there.
  bool at_pending_wrap() const { return frame_.cursor_column >= kPendingWrapColumn; }

  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // (background mod 8) * 16 + (foreground mod 16), plus 128 for foreground 16..31.
  std::uint8_t attribute() const;
  void set_colors_unchecked(int foreground, int background);

  bool cursor_visible() const { return frame_.cursor_visible; }
  CursorShape cursor_shape() const { return frame_.cursor_shape; }
  void set_cursor_visible(bool visible, CursorShape shape = {});

  // Stores a character at the cursor in the current colours and moves the
  // cursor right; from the pending-wrap position it goes to the next row first.
  void put(std::uint8_t code);
  // A character as the console writes it: the control codes 9 (to the next
  // tab stop), 10 and 13 (line end), 11 (home), 12 (clear), 28 to 31 (cursor
  // moves) act; every other code is put. The bell (7) is not the model's and
  // is put like any other code: callers sound it instead.
  void write_char(std::uint8_t code);
  // Column 1 of the next row; from row 24 or 25 the text area scrolls and
  // the cursor goes to row 24.
  void line_end();
  // Rows 2..24 move up one row; row 24 becomes blank in the current colours.
  void scroll_text_area();
  // Every cell blank in the current colours.
  void blank();

  // What a display shows of the screen.
  const host::Frame& frame() const { return frame_; }

  // The 80 character bytes of a row, for tests and dumps.
  std::string row_text(int row) const;
  // The row's text with trailing blanks removed.
  std::string row_text_trimmed(int row) const;

 private:
  host::Frame frame_{};
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace veldrask::console
