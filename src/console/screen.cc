#include "console/screen.h"

#include <algorithm>

namespace veldrask::console {

std::uint8_t Screen::attribute() const {
  // Foreground 20 on background 1 gives 16 + 4, plus 128, which is 148.
  int value = (background_ % 8) * 16 + foreground_ % 16;
  if (foreground_ >= 16) value += 128;
  return static_cast<std::uint8_t>(value);
}

void Screen::set_colors_unchecked(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void Screen::set_cursor_visible(bool visible, CursorShape shape) {
  frame_.cursor_visible = visible;
  if (visible) frame_.cursor_shape = shape;
}

void Screen::put(std::uint8_t code) {
  if (pending_wrap_) line_end();
  store_and_advance(code);
  scroll_held_ = false;
}

void Screen::store_and_advance(std::uint8_t code) {
  cell(row(), column()) = Cell{code, attribute()};
  if (column() == kColumns) {
    pending_wrap_ = true;
  } else {
    ++frame_.cursor_column;
  }
}

void Screen::write_char(std::uint8_t code) {
  const int r = row();
  const int c = column();
  switch (code) {
    case 9:
      do {
        put(' ');
      } while (!is_tab_stop(write_column()));
      break;
    case 10:
    case 13:
      line_end();
      break;
    case 11:
      set_cursor(1, 1);
      break;
    case 12:
      blank();
      set_cursor(1, 1);
      break;
    case 28:  // right; from the last column (or the pending wrap) to the next row's first
      if (c == kColumns) {
        if (r < kTextRows) set_cursor(r + 1, 1);
      } else {
        set_cursor(r, c + 1);
      }
      break;
    case 29:  // left; from the pending wrap to column 80, from column 1 to the previous row's last
      if (pending_wrap_) {
        set_cursor(r, kColumns);
      } else if (c == 1) {
        if (r != 1 && r != kRows) set_cursor(r - 1, kColumns);
      } else {
        set_cursor(r, c - 1);
      }
      break;
    case 30:  // up
      if (r != 1 && r != kRows) move_to_row(r - 1);
      break;
    case 31:  // down
      if (r < kTextRows) move_to_row(r + 1);
      break;
    default:
      put(code);
      break;
  }
}

bool Screen::line_end() {
  const bool scrolls = row() >= kTextRows;
  if (scrolls) {
    scroll_text_area();
    set_cursor(kTextRows, 1);
  } else {
    set_cursor(row() + 1, 1);
  }
  return scrolls;
}

void Screen::scroll_text_area() {
  // Going from the top down, each row is read before it is overwritten.
  for (int r = 1; r < kTextRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) cell(r, c) = cell(r + 1, c);
  }
  const Cell blank{' ', attribute()};
  for (int c = 1; c <= kColumns; ++c) cell(kTextRows, c) = blank;
}

void Screen::blank() {
  const Cell blank{' ', attribute()};
  frame_.cells.fill(blank);
}

void Screen::report_line_end(bool to_column_one) {
  if (scroll_held()) {
    // The line end before this one, now that more follows it.
    scroll_text_area();
  } else if (row() != kTextRows) {
    report_to_row(std::min(row() + 1, kTextRows), to_column_one);
    return;
  }
  // A line end on the text area's bottom row scrolls it, as a line end does,
  // but only once something is written after it: the report's last line end
  // leaves the picture where it is, the cursor on row 25 below it.
  report_to_row(kRows, to_column_one);
  scroll_held_ = true;
}

void Screen::report_to_row(int row, bool to_column_one) {
  if (to_column_one) {
    place(row, 1);
  } else {
    place_on_row(row);
  }
}

void Screen::report_put(std::uint8_t code) {
  settle_held_scroll();
  if (pending_wrap_) {
    report_line_end(true);
    settle_held_scroll();
  }
  store_and_advance(code);
}

void Screen::write_report(std::string_view bytes, bool elsewhere) {
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 10 && report_after_cr_) {
      if (elsewhere) {
        place(std::min(row() + 1, kTextRows), 1);
      } else {
        report_line_end(true);
      }
    } else if (!elsewhere) {
      if (code == 13) {
        place(row(), 1);
      } else if (code == 10) {
        report_line_end(false);
      } else {
        report_put(code);
      }
    }
    report_after_cr_ = code == 13;
  }
}

void Screen::settle_held_scroll() {
  if (!scroll_held()) return;
  scroll_text_area();
  place_on_row(kTextRows);
  scroll_held_ = false;
}

std::string row_text(const host::Frame& frame, int row) {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[column - 1] = static_cast<char>(frame.at(row, column).code);
  }
  return text;
}

std::string row_text_trimmed(const host::Frame& frame, int row) {
  std::string text = row_text(frame, row);
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace veldrask::console
