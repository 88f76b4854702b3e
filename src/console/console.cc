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
  } catch (const std::exception&) {
    // Nothing can be reported any more.
  }
}

// --- Operations of the main flow ----------------------------------------------

void Console::clear_screen() {
  screen_.set_cursor_visible(false);
  screen_.blank();
  screen_.set_cursor(1, 1);
  report_below_ = false;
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
  report_below_ = false;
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
    report_below_ = false;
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
    echo_line_end();
  }
}

void Console::echo_char(std::uint8_t code) { screen_char(code); }

void Console::echo_line_end() {
  screen_.line_end();
  report_below_ = false;
}

void Console::write_to_redirected_stdout(std::string_view bytes) {
  if (!streams_.stdout_redirected()) return;
  draw_before_output();
  streams_.write_stdout(bytes);
}

void Console::sound_bell() {
  if (terminal_ != nullptr) terminal_->ring_bell();
}

void Console::screen_char(std::uint8_t code) {
  report_below_ = false;
  if (code == kBell) {
    sound_bell();
  } else {
    screen_.write_char(code);
  }
}

void Console::stream_char(std::uint8_t code) {
  if (code == 0) return;
  draw_before_output();
  switch (code) {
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
  if (to_stream) {
    draw_before_output();
    streams_.write_stdout(bytes);
  }
  for (char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 10 && report_after_cr_) {
      report_next_row(to_stream, 1);
    } else if (!to_stream) {
      if (code == 13) {
        screen_.set_cursor(screen_.row(), 1);
      } else if (code == 10) {
        report_next_row(false, screen_.column());
      } else {
        report_char(code);
      }
    }
    report_after_cr_ = code == 13;
  }
}

bool Console::report_below_text_area() const { return report_below_ && screen_.row() == kRows; }

void Console::report_next_row(bool to_stream, int column) {
  if (to_stream) {
    // Only the cursor follows what went to standard output.
    screen_.set_cursor(std::min(screen_.row() + 1, kTextRows), column);
    return;
  }
  if (report_below_text_area()) {
    // The line end before this one, now that more follows it.
    screen_.scroll_text_area();
  } else if (screen_.row() != kTextRows) {
    screen_.set_cursor(std::min(screen_.row() + 1, kTextRows), column);
    return;
  }
  // A line end on the text area's bottom row scrolls it, as a line end does,
  // but only once something is written after it: the report's last line end
  // leaves the picture where it is, the cursor on row 25 below it.
  screen_.set_cursor(kRows, column);
  report_below_ = true;
}

void Console::report_char(std::uint8_t code) {
  settle_report_row();
  if (screen_.at_pending_wrap()) {
    report_next_row(false, 1);
    settle_report_row();
  }
  screen_.cell(screen_.row(), screen_.column()) = Cell{code, screen_.attribute()};
  screen_.set_cursor(screen_.row(), screen_.column() + 1);
}

void Console::settle_report_row() {
  if (!report_below_text_area()) return;
  screen_.scroll_text_area();
  screen_.set_cursor(kTextRows, screen_.column());
  report_below_ = false;
}

void Console::draw_before_output() {
  if (terminal_ != nullptr && !restored_) terminal_->present(screen_.frame());
}

// --- The terminal -----------------------------------------------------------------

void Console::present() {
  streams_.flush_stdout();
  draw_before_output();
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
