/*
 * Applies writes, moves and colours to one shared Screen model, checking the ranges of moves and
 * colours before touching it. Written characters go through output_, whose own column, rather than
 * the screen's, decides when a line ends and how far to pad. present() then sends the result on,
 * and the keyboard calls it back before a wait that may block.
 */
#include "console/console.h"

#include <algorithm>

#include "error/numbered_error.h"

namespace veldrask::console {

// screen_ must stay declared before display_: the display's destructor still reads the screen's
// frame when it gives the terminal back.
Console::Console(host::Streams& streams, host::Terminal* terminal, RunEndings& endings)
    : display_(screen_, streams, terminal),
      output_(screen_, streams, display_),
      report_(screen_, streams, display_),
      keyboard_(streams, terminal, endings, [this] { display_.present(); }) {}

void Console::clear_screen() {
  hide_cursor();
  screen_.blank();
  screen_.set_cursor(1, 1);
}

void Console::set_colors(int foreground, int background) {
  const bool in_byte = foreground >= 0 && foreground <= 255 && background >= 0 && background <= 255;
  if (!in_byte || foreground > 31 || background > 15) raise_error(err::kIllegalFunctionCall);
  screen_.set_colors_unchecked(foreground, background);
}

void Console::move_cursor(int row, int column) {
  const bool in_byte = row >= 0 && row <= 255 && column >= 0 && column <= 255;
  if (!in_byte || row < 1 || row > kRows || column < 1 || column > kColumns) {
    raise_error(err::kIllegalFunctionCall);
  }
  hide_cursor();
  screen_.set_cursor(row, column);
}

void Console::write_text(std::string_view text) {
  hide_cursor();
  if (starts_on_next_line(output_.column(), static_cast<int>(text.size()))) output_.line_end();
  for (const char c : text) output_.put_char(static_cast<std::uint8_t>(c));
}

void Console::write_wrapping(std::string_view bytes) {
  for (const char c : bytes) output_.put_char(static_cast<std::uint8_t>(c));
}

void Console::line_end() { output_.line_end(); }

void Console::write_line(std::string_view text) {
  write_text(text);
  output_.line_end();
}

void Console::advance_to_column(int column) {
  hide_cursor();
  // Below 1 counts as 1, and past 80 wraps round: 81 becomes 1, 95 becomes 15.
  const int target = (std::max(column, 1) - 1) % kColumns + 1;
  if (output_.column() > target) output_.line_end();
  while (output_.column() != target) output_.put_char(' ');
}

text::Text Console::poll_key() {
  hide_cursor();
  return keyboard_.poll_key();
}

void Console::present() { display_.present(); }

}  // namespace veldrask::console
