#include "console/console.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "console/keys.h"
#include "console/renderer.h"
#include "host/terminal.h"
#include "termination/error.h"

namespace veldrask::console {

namespace {

constexpr PcKey kEnterKey{13, 28};

// Extended keys that a poll hands on; every other one is dropped.
bool poll_keeps_scan_code(int scan_code) {
  return scan_code == 3 || (scan_code >= 15 && scan_code <= 25) || (scan_code >= 30 && scan_code <= 38) ||
         (scan_code >= 44 && scan_code <= 50) || (scan_code >= 59 && scan_code <= 68) ||
         (scan_code >= 71 && scan_code <= 73) || scan_code == 75 || scan_code == 77 ||
         (scan_code >= 79 && scan_code <= 140);
}

// The next column of 9, 17, 25, ... after `column`.
int next_tab_stop(int column) { return ((column - 1) / 8 + 1) * 8 + 1; }

bool is_tab_stop(int column) { return column > 1 && (column - 1) % 8 == 0; }

}  // namespace

Console::Console(host::Streams& streams, host::Terminal* terminal)
    : streams_(streams), terminal_(terminal) {
  if (terminal_ != nullptr) {
    renderer_ = Renderer::for_terminal(*terminal_);
    decoder_ = std::make_unique<KeyDecoder>(renderer_->capabilities().keys, terminal_->erase_byte());
    key_stream_ = std::make_unique<KeyStream>(*decoder_);
    terminal_->take_over();
  }
}

Console::~Console() {
  try {
    restore();
  } catch (...) {
    // Nothing can be reported any more.
  }
}

// --- The screen model -------------------------------------------------------

void Console::begin_screen_operation() {
  if (scroll_pending_) {
    scroll_pending_ = false;
    scroll_rows();
  }
}

void Console::blank_screen() {
  const Cell blank{' ', screen_.attribute()};
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) screen_.cell(r, c) = blank;
  }
}

void Console::scroll_rows() {
  for (int r = 1; r < kTextRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) screen_.cell(r, c) = screen_.cell(r + 1, c);
  }
  const Cell blank{' ', screen_.attribute()};
  for (int c = 1; c <= kColumns; ++c) screen_.cell(kTextRows, c) = blank;
}

void Console::screen_line_end_raw() {
  if (screen_.row() >= kTextRows) {
    scroll_rows();
    screen_.set_cursor(kTextRows, 1);
  } else {
    screen_.set_cursor(screen_.row() + 1, 1);
  }
}

void Console::place_on_screen(std::uint8_t code) {
  if (screen_.column() >= kPendingWrapColumn) screen_line_end_raw();
  screen_.cell(screen_.row(), screen_.column()) = Cell{code, screen_.attribute()};
  screen_.set_cursor(screen_.row(), screen_.column() + 1);
}

void Console::screen_char(std::uint8_t code) {
  begin_screen_operation();
  const int row = screen_.row();
  const int column = screen_.column();
  switch (code) {
    case 7:
      if (renderer_) renderer_->ring_bell();
      break;
    case 9:
      do {
        place_on_screen(' ');
      } while (!is_tab_stop(screen_.column()));
      break;
    case 10:
    case 13:
      screen_line_end_raw();
      break;
    case 11:
      screen_.set_cursor(1, 1);
      break;
    case 12:
      blank_screen();
      screen_.set_cursor(1, 1);
      break;
    case 28:
      if (column >= kColumns) {
        if (row < kTextRows) screen_.set_cursor(row + 1, 1);
      } else {
        screen_.set_cursor(row, column + 1);
      }
      break;
    case 29:
      if (column == 1) {
        if (row != 1 && row != kRows) screen_.set_cursor(row - 1, kColumns);
      } else {
        screen_.set_cursor(row, column - 1);
      }
      break;
    case 30:
      if (row != 1 && row != kRows) screen_.set_cursor(row - 1, column);
      break;
    case 31:
      if (row < kTextRows) screen_.set_cursor(row + 1, column);
      break;
    default:
      place_on_screen(code);
      break;
  }
}

void Console::stream_put_char(std::uint8_t code) {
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

int Console::write_column() const {
  return streams_.stdout_redirected() ? stream_column_ : screen_.column();
}

// --- Operations of the main flow ----------------------------------------------

void Console::clear_screen() {
  begin_screen_operation();
  screen_.set_cursor_visible(false);
  blank_screen();
  screen_.set_cursor(1, 1);
}

void Console::set_colors(int foreground, int background) {
  const bool in_byte = foreground >= 0 && foreground <= 255 && background >= 0 && background <= 255;
  if (!in_byte || foreground > 31 || background > 15) raise_error(err::kIllegalFunctionCall);
  begin_screen_operation();
  screen_.set_colors_unchecked(foreground, background);
}

void Console::move_cursor(int row, int column) {
  const bool in_byte = row >= 0 && row <= 255 && column >= 0 && column <= 255;
  if (!in_byte || row < 1 || row > kRows || column < 1 || column > kColumns) {
    raise_error(err::kIllegalFunctionCall);
  }
  begin_screen_operation();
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
    begin_screen_operation();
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
  if (streams_.stdin_redirected() || terminal_ == nullptr || !terminal_->reads_keys()) {
    const std::optional<PcKey> key = read_redirected_byte();
    if (!key) return {};
    return text::Text(1, static_cast<char>(key->char_code));
  }
  auto take_kept = [this]() -> std::optional<text::Text> {
    while (const std::optional<PcKey> key = next_terminal_key()) {
      if (key->char_code != 0) return text::Text(1, static_cast<char>(key->char_code));
      if (poll_keeps_scan_code(key->scan_code)) {
        return text::Text{'\0', static_cast<char>(key->scan_code)};
      }
    }
    return std::nullopt;
  };
  if (std::optional<text::Text> key = take_kept()) {
    empty_polls_ = 0;
    return *key;
  }
  present();
  if (++empty_polls_ >= 2) {
    // A loop of polls blocks here between its calls instead of spinning.
    constexpr int kPollWaitMs = 20;
    const int deadline = key_stream_->milliseconds_to_deadline(KeyStream::Clock::now());
    wait_terminal(deadline >= 0 ? std::min(deadline, kPollWaitMs) : kPollWaitMs);
    if (std::optional<text::Text> key = take_kept()) {
      empty_polls_ = 0;
      return *key;
    }
  }
  return {};
}

// --- Internal operations ------------------------------------------------------

void Console::put_char(std::uint8_t code) {
  if (streams_.stdout_redirected()) {
    stream_put_char(code);
  } else {
    screen_char(code);
  }
}

void Console::line_end() {
  if (streams_.stdout_redirected()) {
    stream_put_char(13);
  } else {
    begin_screen_operation();
    screen_line_end_raw();
  }
}

void Console::scroll_text_area() {
  begin_screen_operation();
  scroll_rows();
}

// --- Offered to the line editor ---------------------------------------------------

void Console::place_cursor(int row, int column) {
  begin_screen_operation();
  screen_.set_cursor(row, column);
}

void Console::show_cursor(int first_line, int last_line) {
  screen_.set_cursor_visible(true, CursorShape{first_line, last_line});
}

void Console::hide_cursor() { screen_.set_cursor_visible(false); }

void Console::sound_bell() {
  if (renderer_) renderer_->ring_bell();
}

bool Console::key_waiting() {
  if (streams_.stdin_redirected() || terminal_ == nullptr || !terminal_->reads_keys()) {
    return streams_.stdin_byte_ready();
  }
  if (ready_keys_.empty()) {
    if (const std::optional<PcKey> key = next_terminal_key()) ready_keys_.push_back(*key);
  }
  return !ready_keys_.empty();
}

PcKey Console::read_key() {
  present();
  if (streams_.stdin_redirected() || terminal_ == nullptr || !terminal_->reads_keys()) {
    return read_redirected_byte().value_or(kEnterKey);
  }
  for (;;) {
    if (const std::optional<PcKey> key = next_terminal_key()) return *key;
    present();
    if (!wait_terminal(key_stream_->milliseconds_to_deadline(KeyStream::Clock::now()))) {
      // Nothing can come any more; Enter lets a waiting caller go on.
      return next_terminal_key().value_or(kEnterKey);
    }
  }
}

std::optional<PcKey> Console::read_stdin_key() {
  if (!streams_.stdin_redirected()) return std::nullopt;
  const int byte = streams_.read_stdin_byte();
  if (byte < 0) return std::nullopt;
  return PcKey{static_cast<std::uint8_t>(byte), 0};
}

void Console::screen_put_char(std::uint8_t code) { screen_char(code); }

void Console::screen_line_end() {
  begin_screen_operation();
  screen_line_end_raw();
}

void Console::write_to_redirected_stdout(std::string_view bytes) {
  if (streams_.stdout_redirected()) streams_.write_stdout(bytes);
}

bool Console::stdin_is_console() const { return !streams_.stdin_redirected(); }

bool Console::stdout_is_console() const { return !streams_.stdout_redirected(); }

// --- Keys -------------------------------------------------------------------------

void Console::pump_terminal() {
  char buffer[256];
  for (;;) {
    const int got = terminal_->read_available(buffer, sizeof buffer);
    if (got <= 0) break;
    key_stream_->feed(std::string_view(buffer, static_cast<std::size_t>(got)), KeyStream::Clock::now());
  }
}

std::optional<PcKey> Console::next_terminal_key() {
  if (!ready_keys_.empty()) {
    const PcKey key = ready_keys_.front();
    ready_keys_.pop_front();
    return key;
  }
  pump_terminal();
  return key_stream_->take(KeyStream::Clock::now());
}

bool Console::wait_terminal(int timeout_ms) {
  switch (terminal_->wait_for_input(timeout_ms)) {
    case host::WaitResult::kSignal:
      if (signal_hook_) {
        signal_hook_();
      } else {
        // Nobody drains the pipe: do not turn the wait into a spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      break;
    case host::WaitResult::kClosed:
      // The terminal hung up: no key will ever come.
      if (input_end_handler_) input_end_handler_();
      return false;
    case host::WaitResult::kInput:
    case host::WaitResult::kTimeout:
      break;
  }
  return true;
}

std::optional<PcKey> Console::read_redirected_byte() {
  const int byte = streams_.read_stdin_byte();
  if (byte < 0) {
    if (input_end_handler_) input_end_handler_();
    return std::nullopt;
  }
  const auto code = static_cast<std::uint8_t>(byte);
  return streams_.stdin_redirected() ? PcKey{code, 0} : byte_key(code, 127);
}

// --- Offered to the termination ---------------------------------------------------

void Console::write_report(std::string_view bytes) {
  screen_.set_cursor_visible(false);
  const bool to_stream = streams_.stdout_redirected();
  if (to_stream) {
    streams_.write_stdout(bytes);
  } else {
    begin_screen_operation();
  }
  auto next_row = [this, to_stream] {
    if (!to_stream && screen_.row() == kTextRows) {
      // Shown on the screen, the report scrolls the text area at its bottom
      // row as a line end does: what follows must not overwrite it.
      scroll_rows();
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
        if (screen_.column() > kColumns) screen_.set_cursor(next_row(), 1);
        screen_.cell(screen_.row(), screen_.column()) = Cell{code, screen_.attribute()};
        screen_.set_cursor(screen_.row(), screen_.column() + 1);
      }
    }
    report_after_cr_ = code == 13;
  }
}

void Console::discard_keys() {
  ready_keys_.clear();
  if (terminal_ != nullptr && terminal_->reads_keys()) {
    pump_terminal();
    key_stream_->clear();
  }
}

void Console::set_input_end_handler(std::function<void()> handler) { input_end_handler_ = std::move(handler); }

void Console::restore() {
  if (restored_) return;
  restored_ = true;
  if (renderer_) {
    renderer_->restore(screen_);
    terminal_->give_back();
  }
}

void Console::resume() {
  if (terminal_ == nullptr) return;
  terminal_->take_over();
  renderer_->invalidate();
  restored_ = false;
  present();
}

void Console::present() {
  streams_.flush_stdout();
  if (renderer_ && !restored_) renderer_->present(screen_);
}

void Console::set_signal_hook(std::function<void()> hook) { signal_hook_ = std::move(hook); }

void Console::handle_resize() {
  if (!renderer_) return;
  renderer_->resize();
  present();
}

void Console::adopt_cursor(int row, int column) {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  if (row == kRows) {
    row = kTextRows;
    scroll_pending_ = true;
  }
  screen_.set_cursor(row, column);
}

std::string Console::terminal_restore_bytes() const {
  return renderer_ ? renderer_->restore_sequence() : std::string();
}

}  // namespace veldrask::console
