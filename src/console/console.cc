#include "console/console.h"

#include <algorithm>

#include "error/numbered_error.h"

namespace veldrask::console {

namespace {

constexpr std::uint8_t kBell = 7;

// The next column of 9, 17, 25, ... after `column`.
int next_tab_stop(int column) { return ((column - 1) / 8 + 1) * 8 + 1; }

}  // namespace

Console::Console(host::Streams& streams, host::Terminal* terminal)
    : streams_(streams), terminal_(terminal), keyboard_(streams, terminal, [this] { present(); }) {
  if (terminal_ != nullptr) terminal_->take_over();
}

Console::~Console() {
  try {
    restore();
  } catch (...) {
    // Nothing can be reported any more.
  }
}

// --- Operations of the main flow ----------------------------------------------

void Console::clear_screen() {
  screen_.set_cursor_visible(false);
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
  screen_.set_cursor_visible(false);
  screen_.set_cursor(row, column);
}

void Console::write_text(std::string_view text) {
  screen_.set_cursor_visible(false);
  const int length = static_cast<int>(text.size());
  const int column = write_column();
  if (length > 0 && column > 1 && length > kColumns - (column - 1)) line_end();

  const bool fits = !streams_.stdout_redirected() && screen_.column() + length - 1 <= kColumns &&
                    std::none_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 32; });
  if (fits && length > 0) {
    // One pass into the cells; the cursor moves once.
    const std::uint8_t attribute = screen_.attribute();
    for (int i = 0; i < length; ++i) {
      screen_.cell(screen_.row(), screen_.column() + i) = Cell{static_cast<std::uint8_t>(text[i]), attribute};
    }
    screen_.set_cursor(screen_.row(), screen_.column() + length);
    return;
  }
  for (char c : text) put_char(static_cast<std::uint8_t>(c));
}

void Console::write_line(std::string_view text) {
  write_text(text);
  line_end();
}

void Console::advance_to_column(int column) {
  screen_.set_cursor_visible(false);
  const int target = (std::max(column, 1) - 1) % kColumns + 1;
  if (write_column() > target) line_end();
  while (write_column() != target) put_char(' ');
}

text::Text Console::poll_key() {
  screen_.set_cursor_visible(false);
  return keyboard_.poll_key();
}

// --- Writing --------------------------------------------------------------------

void Console::put_char(std::uint8_t code) {
  if (streams_.stdout_redirected()) {
    stream_char(code);
  } else {
    screen_char(code);
  }
}

void Console::line_end() {
  if (streams_.stdout_redirected()) {
    stream_char(13);
  } else {
    screen_.line_end();
  }
}

void Console::echo_char(std::uint8_t code) { screen_char(code); }

void Console::echo_line_end() { screen_.line_end(); }

void Console::write_to_redirected_stdout(std::string_view bytes) {
  if (streams_.stdout_redirected()) streams_.write_stdout(bytes);
}

void Console::sound_bell() {
  if (terminal_ != nullptr) terminal_->ring_bell();
}

void Console::screen_char(std::uint8_t code) {
  if (code == kBell) {
    sound_bell();
  } else {
    screen_.write_char(code);
  }
}

void Console::stream_char(std::uint8_t code) {
  switch (code) {
    case 0:
      return;
    case 10:
    case 13:
      streams_.write_stdout("\r\n");
      stream_column_ = 1;
      return;
    default:
      break;
  }
  const char byte = static_cast<char>(code);
  streams_.write_stdout(std::string_view(&byte, 1));
  if (code == 11 || code == 12) {
    stream_column_ = 1;
  } else if (code == 9) {
    stream_column_ = next_tab_stop(stream_column_);
  } else {
    ++stream_column_;
  }
}

int Console::write_column() const { return streams_.stdout_redirected() ? stream_column_ : screen_.column(); }

void Console::write_report(std::string_view bytes) {
  screen_.set_cursor_visible(false);
  const bool to_stream = streams_.stdout_redirected();
  if (to_stream) streams_.write_stdout(bytes);
  auto next_row = [this, to_stream] {
    if (!to_stream && screen_.row() == kTextRows) {
      // Shown on the screen, the report scrolls the text area at its bottom
      // row as a line end does: what follows must not overwrite it.
      screen_.scroll_text_area();
      return kTextRows;
    }
    return std::min(screen_.row() + 1, kTextRows);
  };
  for (char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 10 && report_after_cr_) {
      screen_.set_cursor(next_row(), 1);
    } else if (!to_stream) {
      if (code == 13) {
        screen_.set_cursor(screen_.row(), 1);
      } else if (code == 10) {
        screen_.set_cursor(next_row(), screen_.column());
      } else {
        if (screen_.at_pending_wrap()) screen_.set_cursor(next_row(), 1);
        screen_.cell(screen_.row(), screen_.column()) = Cell{code, screen_.attribute()};
        screen_.set_cursor(screen_.row(), screen_.column() + 1);
      }
    }
    report_after_cr_ = code == 13;
  }
}

// --- The terminal -----------------------------------------------------------------

void Console::present() {
  streams_.flush_stdout();
  if (terminal_ != nullptr && !restored_) terminal_->present(screen_.frame());
}

void Console::restore() {
  if (restored_) return;
  restored_ = true;
  if (terminal_ != nullptr) terminal_->give_back(screen_.frame());
}

void Console::resume() {
  if (terminal_ == nullptr) return;
  terminal_->take_over();
  terminal_->redraw_all();
  restored_ = false;
  present();
}

void Console::handle_resize() {
  if (terminal_ == nullptr) return;
  terminal_->redraw_all();
  present();
}

}  // namespace veldrask::console
