#include "host/windows/console_terminal.h"

#include <algorithm>
#include <chrono>

#include "host/cp437.h"
#include "host/windows/key_translation.h"

namespace veldrask::host::windows {
namespace {

constexpr int kTextRows = 24;
constexpr std::uint8_t kBlinkBit = 0x80;
// More copies of one key event than this are taken as a fault of the event.
constexpr int kMaxRepeat = 32;

// Cells that look the same on the console compare equal.
Cell shown(Cell cell) {
  return Cell{cell.code == 0 ? std::uint8_t{' '} : cell.code, static_cast<std::uint8_t>(cell.attribute & ~kBlinkBit)};
}

ConsoleCell console_cell(Cell cell) {
  const Cell look = shown(cell);
  return ConsoleCell{static_cast<wchar_t>(cp437_code_point(look.code)), look.attribute};
}

// The underline shapes as a low cursor, the taller ones as a full block.
int cursor_size(CursorShape shape) { return shape.last_line - shape.first_line + 1 <= 2 ? 25 : 100; }

int milliseconds_left(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

ConsoleTerminal::ConsoleTerminal(ConsoleApi& api, HostWaits& waits, bool reads_keys)
    : api_(api), waits_(waits), reads_keys_(reads_keys) {}

ConsoleTerminal::~ConsoleTerminal() {
  if (taken_over_ && reads_keys_) waits_.set_keyboard(nullptr);
}

void ConsoleTerminal::take_over() {
  saved_ = SavedConsole{};
  if (reads_keys_) saved_.input_mode = api_.input_mode();
  saved_.output_mode = api_.output_mode();
  if (const std::optional<ConsoleCursor> cursor = api_.cursor()) saved_.cursor = *cursor;
  if (const std::optional<ScreenInfo> info = api_.screen_info()) {
    saved_.attributes = info->attributes;
    saved_.below_x = info->cursor_x;
    saved_.below_y = info->cursor_y;
  }
  if (saved_.input_mode) {
    using namespace console_mode;
    const std::uint32_t off = kProcessedInput | kLineInput | kEchoInput | kVirtualTerminalInput;
    api_.set_input_mode((*saved_.input_mode & ~off) | kWindowInput);
  }
  // Processed output, so that a BEL rings instead of showing.
  if (saved_.output_mode) api_.set_output_mode(*saved_.output_mode | console_mode::kProcessedOutput);
  api_.set_crash_restore(saved_);
  if (reads_keys_) waits_.set_keyboard(this);
  taken_over_ = true;
  redraw_all();
}

void ConsoleTerminal::give_back(const Frame& frame) {
  present(frame);
  if (!taken_over_) return;
  if (saved_.input_mode) api_.set_input_mode(*saved_.input_mode);
  if (saved_.output_mode) api_.set_output_mode(*saved_.output_mode);
  api_.set_cursor(saved_.cursor);
  api_.set_attributes(saved_.attributes);
  put_cursor_below();
  api_.clear_crash_restore();
  if (reads_keys_) waits_.set_keyboard(nullptr);
  taken_over_ = false;
  cursor_sent_.reset();
  position_sent_.reset();
}

void ConsoleTerminal::put_cursor_below() {
  const std::optional<ScreenInfo> info = api_.screen_info();
  if (!info || view_.rows == 0) return;
  const int x = view_.window.left;
  const int y = view_.window.top + view_.rows;
  if (y < info->buffer_rows) {
    api_.set_cursor_position(x, y);
    return;
  }
  // No row below the drawing: the buffer moves up by one.
  api_.set_cursor_position(x, info->buffer_rows - 1);
  api_.write_text(L"\n");
}

void ConsoleTerminal::present(const Frame& frame) {
  const std::optional<ScreenInfo> info = api_.screen_info();
  if (!info) {
    bell_pending_ = false;  // no console to draw on
    return;
  }
  const Viewport view = viewport_for(*info, frame);
  if (view != view_) {
    view_ = view;
    front_valid_ = false;
    note_end_position();
  }
  for (int row = view_.top; row < view_.top + view_.rows; ++row) draw_row(frame, row);
  front_valid_ = true;
  place_cursor(frame);
  if (bell_pending_) {
    api_.write_text(L"\a");
    bell_pending_ = false;
  }
}

ConsoleTerminal::Viewport ConsoleTerminal::viewport_for(const ScreenInfo& info, const Frame& frame) {
  Viewport view;
  view.window = info.window;
  view.columns = std::clamp(info.window.width(), 1, kScreenColumns);
  const int rows = info.window.height();
  if (rows >= kTextRows) {
    view.rows = std::min(rows, kScreenRows);
    return view;
  }
  // Fewer rows than the text area: the rows around the cursor.
  view.rows = std::max(rows, 1);
  int top = small_window_top_;
  if (frame.cursor_row < top) top = frame.cursor_row;
  if (frame.cursor_row > top + view.rows - 1) top = frame.cursor_row - view.rows + 1;
  view.top = std::clamp(top, 1, kScreenRows - view.rows + 1);
  small_window_top_ = view.top;
  return view;
}

void ConsoleTerminal::draw_row(const Frame& frame, int row) {
  int first = 0;
  int last = 0;
  for (int column = 1; column <= view_.columns; ++column) {
    if (!front_valid_ || front(row, column) != shown(frame.at(row, column))) {
      if (first == 0) first = column;
      last = column;
    }
  }
  if (first == 0) return;
  std::array<ConsoleCell, kScreenColumns> cells;
  for (int column = first; column <= last; ++column) {
    cells[column - first] = console_cell(frame.at(row, column));
    front(row, column) = shown(frame.at(row, column));
  }
  const int x = view_.window.left + first - 1;
  const int y = view_.window.top + row - view_.top;
  api_.write_cells(ConsoleRect{x, y, x + last - first, y},
                   std::span<const ConsoleCell>(cells.data(), static_cast<std::size_t>(last - first + 1)));
}

void ConsoleTerminal::place_cursor(const Frame& frame) {
  const int row = frame.cursor_row - view_.top;
  const bool visible = frame.cursor_visible && row >= 0 && row < view_.rows;
  if (visible) {
    const std::pair<int, int> position{view_.window.left + std::min(frame.cursor_column, view_.columns) - 1,
                                       view_.window.top + row};
    if (position_sent_ != position) {
      api_.set_cursor_position(position.first, position.second);
      position_sent_ = position;
    }
  }
  const ConsoleCursor cursor{cursor_size(frame.cursor_shape), visible};
  if (cursor_sent_ != cursor) {
    api_.set_cursor(cursor);
    cursor_sent_ = cursor;
  }
}

// Where a crash leaves the cursor follows the drawing.
void ConsoleTerminal::note_end_position() {
  if (!taken_over_) return;
  saved_.below_x = view_.window.left;
  saved_.below_y = view_.window.top + view_.rows;
  api_.set_crash_restore(saved_);
}

void ConsoleTerminal::redraw_all() {
  front_valid_ = false;
  cursor_sent_.reset();
  position_sent_.reset();
}

TerminalSize ConsoleTerminal::size() {
  const std::optional<ScreenInfo> info = api_.screen_info();
  if (!info) return TerminalSize{};
  return TerminalSize{info->window.height(), info->window.width()};
}

std::optional<PcKey> ConsoleTerminal::take_key() {
  pump();
  if (keys_.empty()) return std::nullopt;
  const PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

WaitResult ConsoleTerminal::wait_for_key(int timeout_ms) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeout_ms >= 0) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pump();
    if (!keys_.empty()) return WaitResult::kKey;
    if (resized_) {
      resized_ = false;
      waits_.deliver(Event{EventKind::kResized, 0});
      continue;
    }
    if (!reads_keys_ || input_failed_) return WaitResult::kClosed;
    const int left = milliseconds_left(deadline);
    if (left == 0) return WaitResult::kTimeout;
    switch (waits_.wait(api_.input_wait_handle(), left)) {
      case WaitOutcome::kReady:
        break;
      case WaitOutcome::kControl:
        waits_.dispatch();
        break;
      case WaitOutcome::kTimeout:
        pump();
        return keys_.empty() ? WaitResult::kTimeout : WaitResult::kKey;
      case WaitOutcome::kFailed:
        input_failed_ = true;
        return WaitResult::kClosed;
    }
  }
}

void ConsoleTerminal::discard_keys() {
  if (reads_keys_) api_.flush_input();
  keys_.clear();
}

void ConsoleTerminal::pump() {
  if (!reads_keys_ || input_failed_) return;
  std::array<InputRecord, 32> batch;
  for (;;) {
    const std::optional<int> waiting = api_.pending_input();
    if (!waiting) {
      input_failed_ = true;
      return;
    }
    if (*waiting <= 0) return;
    const int got =
        api_.read_input(std::span<InputRecord>(batch.data(), std::min<std::size_t>(*waiting, batch.size())));
    if (got < 0) {
      input_failed_ = true;
      return;
    }
    for (int i = 0; i < got; ++i) note_input(batch[i]);
    if (got == 0) return;
  }
}

void ConsoleTerminal::note_input(const InputRecord& record) {
  if (record.kind == InputKind::kBufferSize) {
    // The console may have moved the text: everything is drawn again.
    front_valid_ = false;
    resized_ = true;
    return;
  }
  if (record.kind != InputKind::kKey) return;
  const KeyOutcome outcome = translate_key(record.key);
  if (outcome.kind == KeyOutcome::kBell) bell_pending_ = true;
  if (outcome.kind != KeyOutcome::kKey) return;
  const int copies = std::clamp<int>(record.key.repeat_count, 1, kMaxRepeat);
  for (int i = 0; i < copies; ++i) keys_.push_back(outcome.key);
}

}  // namespace veldrask::host::windows
