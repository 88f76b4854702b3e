#include "console/screen.h"

#include <algorithm>

namespace veldrask::console {

std::uint8_t Screen::attribute() const {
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
  if (at_pending_wrap()) line_end();
  cell(row(), column()) = Cell{code, attribute()};
  set_cursor(row(), column() + 1);
}

void Screen::write_char(std::uint8_t code) {
  const int r = row();
  const int c = column();
  switch (code) {
    case 9:
      do {
        put(' ');
      } while (!is_tab_stop(column()));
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
    case 28:  // right; from the last column to the next row's first
      if (c >= kColumns) {
        if (r < kTextRows) set_cursor(r + 1, 1);
      } else {
        set_cursor(r, c + 1);
      }
      break;
    case 29:  // left; from column 1 to the previous row's last
      if (c == 1) {
        if (r != 1 && r != kRows) set_cursor(r - 1, kColumns);
      } else {
        set_cursor(r, c - 1);
      }
      break;
    case 30:  // up
      if (r != 1 && r != kRows) set_cursor(r - 1, c);
      break;
    case 31:  // down
      if (r < kTextRows) set_cursor(r + 1, c);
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

void Screen::report_line_end(int column) {
  if (scroll_held()) {
    // The line end before this one, now that more follows it.
    scroll_text_area();
  } else if (row() != kTextRows) {
    place(std::min(row() + 1, kTextRows), column);
    return;
  }
  // A line end on the text area's bottom row scrolls it, as a line end does,
  // but only once something is written after it: the report's last line end
  // leaves the picture where it is, the cursor on row 25 below it.
  place(kRows, column);
  scroll_held_ = true;
}

void Screen::report_put(std::uint8_t code) {
  settle_held_scroll();
  if (at_pending_wrap()) {
    report_line_end(1);
    settle_held_scroll();
  }
  cell(row(), column()) = Cell{code, attribute()};
  place(row(), column() + 1);
}

void Screen::write_report(std::string_view bytes, bool elsewhere) {
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 10 && report_after_cr_) {
      if (elsewhere) {
        place(std::min(row() + 1, kTextRows), 1);
      } else {
        report_line_end(1);
      }
    } else if (!elsewhere) {
      if (code == 13) {
        place(row(), 1);
      } else if (code == 10) {
        report_line_end(column());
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
  place(kTextRows, column());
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
