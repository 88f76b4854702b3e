#include "console/console.h"

namespace veldrask::console {

Screen::Screen() = default;

const Cell& Screen::cell(int row, int column) const { return cells_[row - 1][column - 1]; }

Cell& Screen::cell(int row, int column) { return cells_[row - 1][column - 1]; }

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
  cursor_visible_ = visible;
  if (visible) cursor_shape_ = shape;
}

std::string Screen::row_text(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[column - 1] = static_cast<char>(cell(row, column).code);
  }
  return text;
}

std::string Screen::row_text_trimmed(int row) const {
  std::string text = row_text(row);
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace veldrask::console
