// The 80 x 25 PC text screen as every host draws it: a character byte and an
// attribute byte per cell, and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace veldrask::host {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// Rows 1..24 scroll; row 25 never does.
inline constexpr int kTextRows = 24;

// Attribute bits: 0-3 the foreground colour, 4-6 the background colour, 7 blink.
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// The cursor's shape, in scan lines 0..7 of a cell: 7..7 is an underline,
// 4..7 the lower half.
struct CursorShape {
  int first_line = 7;
  int last_line = 7;
  bool operator==(const CursorShape&) const = default;
};

// What the screen shows. The cursor stands on a cell: row 1..25, column 1..80
// (after a character in the last column it stays there, shown on the cell it
// filled).
struct Frame {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
  CursorShape cursor_shape{};

  const Cell& at(int row, int column) const { return cells[(row - 1) * kScreenColumns + column - 1]; }
  Cell& at(int row, int column) { return cells[(row - 1) * kScreenColumns + column - 1]; }
};

// The part of the screen a window of `window_rows` x `window_columns` cells
// shows from its top-left corner: all 25 rows when it has them, rows 1..24
// (those that scroll) on a window of 24, else as many rows as it has around
// the cursor, moved from `previous_top` only as far as the cursor's row
// needs; the left columns of a narrower window.
struct ScreenView {
  int top = 1;
  int rows = kScreenRows;
  int columns = kScreenColumns;
  bool operator==(const ScreenView&) const = default;
};
ScreenView screen_view(int window_rows, int window_columns, int previous_top, int cursor_row);

}  // namespace veldrask::host
