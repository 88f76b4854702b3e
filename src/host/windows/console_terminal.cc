#include "host/windows/console_terminal.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "host/cp437.h"
#include "host/windows/console_hold.h"
#include "host/windows/key_translation.h"

namespace veldrask::host::windows {
namespace {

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

// Where a window that starts at `start` and is `length` cells long along one
// axis starts once it shows the span [want, want + want_length): unchanged
// when it does already, else moved just far enough.
int follow(int start, int length, int want, int want_length) {
  if (want < start) return want;
  if (want + want_length > start + length) return want + want_length - length;
  return start;
}

// Whole milliseconds, rounded up: 0 only once the deadline has passed.
int milliseconds_left(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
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
  end_.reset();
  if (reads_keys_) saved_.input_mode = api_.input_mode();
  saved_.output_mode = api_.output_mode();
  if (const std::optional<ConsoleCursor> cursor = api_.cursor()) saved_.cursor = *cursor;
  saved_.title = api_.title();
  if (const std::optional<ScreenInfo> info = api_.screen_info()) {
    saved_.attributes = info->attributes;
    own_colours_ = info->attributes;
    saved_.end_x = info->cursor_x;
    saved_.end_y = info->cursor_y;
    take_place(*info);
  }
  if (saved_.input_mode) {
    using namespace console_mode;
    const std::uint32_t off =
        kProcessedInput | kLineInput | kEchoInput | kVirtualTerminalInput | kMouseInput | kQuickEdit;
    api_.set_input_mode((*saved_.input_mode & ~off) | kWindowInput | kExtendedFlags);
  }
  // Processed output, so that a BEL rings instead of showing.
  if (saved_.output_mode) api_.set_output_mode(*saved_.output_mode | console_mode::kProcessedOutput);
  api_.set_title(kRunTitle);
  api_.set_crash_give_back(saved_);
  if (reads_keys_) waits_.set_keyboard(this);
  taken_over_ = true;
  redraw_all();
}

void ConsoleTerminal::give_back(const Frame& frame) {
  Frame shown = frame;
  shown.cursor_row = std::min(frame.cursor_row, kScreenRows);
  present(shown);
  if (!taken_over_) return;
  if (frame.cursor_row > kScreenRows && end_) {
    // The start of the buffer row below the area, where the buffer has one.
    const std::optional<ScreenInfo> info = api_.screen_info();
    const int below = view_.y + view_.rows;
    end_ = Place{view_.x, info && below < info->buffer_rows ? below : end_->y};
  }
  // Input records still queued would reach the shell.
  if (reads_keys_) api_.flush_input();
  if (saved_.input_mode) api_.set_input_mode(*saved_.input_mode);
  if (saved_.output_mode) api_.set_output_mode(*saved_.output_mode);
  api_.set_cursor(saved_.cursor);
  api_.set_attributes(saved_.attributes);
  if (saved_.title) api_.set_title(*saved_.title);
  // Where the frame has the cursor: the next command's output follows the
  // last line written, as it would after any program that writes lines.
  if (end_) api_.set_cursor_position(end_->x, end_->y);
  api_.clear_crash_give_back();
  if (reads_keys_) waits_.set_keyboard(nullptr);
  taken_over_ = false;
  cursor_sent_.reset();
  position_sent_.reset();
}

// The area's place: the window's top-left corner, moved up or left as far as
// the area needs to fit the buffer.
void ConsoleTerminal::take_place(const ScreenInfo& info) {
  const int columns = std::min(info.buffer_columns, kScreenColumns);
  const int rows = std::min(info.buffer_rows, kScreenRows);
  area_ = Place{std::clamp(info.window.left, 0, std::max(info.buffer_columns - columns, 0)),
                std::clamp(info.window.top, 0, std::max(info.buffer_rows - rows, 0))};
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
  }
  if (!front_valid_) around_blank_ = false;
  for (int row = view_.top; row < view_.top + view_.rows; ++row) draw_row(frame, row);
  front_valid_ = true;
  if (!around_blank_) blank_around_area(*info);
  place_cursor(frame);
  if (bell_pending_) {
    api_.write_text(L"\a");
    bell_pending_ = false;
  }
}

ConsoleTerminal::Viewport ConsoleTerminal::viewport_for(const ScreenInfo& info, const Frame& frame) {
  if (!area_) take_place(info);
  const ScreenView shown = screen_view(info.buffer_rows, info.buffer_columns, small_window_top_, frame.cursor_row);
  Viewport view;
  view.top = shown.top;
  view.rows = shown.rows;
  view.columns = shown.columns;
  if (shown.rows >= kTextRows) {
    // A smaller buffer left no room for the area where it was.
    if (area_->x + view.columns > info.buffer_columns || area_->y + view.rows > info.buffer_rows) area_ = Place{};
    view.x = area_->x;
    view.y = area_->y;
    return view;
  }
  // Fewer rows than the text area: the rows around the cursor, from the
  // buffer's top-left corner.
  area_ = Place{};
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
  const int x = view_.x + first - 1;
  const int y = view_.y + row - view_.top;
  api_.write_cells(ConsoleRect{x, y, x + last - first, y},
                   std::span<const ConsoleCell>(cells.data(), static_cast<std::size_t>(last - first + 1)));
}

void ConsoleTerminal::blank_around_area(const ScreenInfo& info) {
  around_blank_ = true;
  if (!own_colours_) own_colours_ = info.attributes;
  const ConsoleRect area{view_.x, view_.y, view_.x + view_.columns - 1, view_.y + view_.rows - 1};
  const ConsoleRect& window = info.window;
  // The area's rows beside it, across the buffer.
  blank(ConsoleRect{0, area.top, area.left - 1, area.bottom});
  blank(ConsoleRect{area.right + 1, area.top, info.buffer_columns - 1, area.bottom});
  // The window's rows above and below it.
  blank(ConsoleRect{window.left, window.top, window.right, std::min(window.bottom, area.top - 1)});
  blank(ConsoleRect{window.left, std::max(window.top, area.bottom + 1), window.right, window.bottom});
}

void ConsoleTerminal::blank(ConsoleRect region) {
  if (region.width() <= 0 || region.height() <= 0) return;
  // A few rows a write: the console takes only so many cells at once.
  constexpr int kMostCells = 8000;
  const int rows = std::max(1, kMostCells / region.width());
  const std::vector<ConsoleCell> cells(static_cast<std::size_t>(region.width() * rows),
                                       ConsoleCell{L' ', own_colours_.value_or(7)});
  for (int top = region.top; top <= region.bottom; top += rows) {
    const ConsoleRect part{region.left, top, region.right, std::min(region.bottom, top + rows - 1)};
    api_.write_cells(
        part, std::span<const ConsoleCell>(cells.data(), static_cast<std::size_t>(part.width() * part.height())));
  }
}

void ConsoleTerminal::place_cursor(const Frame& frame) {
  const int row = frame.cursor_row - view_.top;
  const Place end{view_.x + std::clamp(frame.cursor_column, 1, view_.columns) - 1,
                  view_.y + std::clamp(row, 0, view_.rows - 1)};
  note_end_position(end);
  const bool visible = frame.cursor_visible && row >= 0 && row < view_.rows;
  if (visible) {
    const std::pair<int, int> position{end.x, end.y};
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

// Where a crash leaves the cursor follows the frame's.
void ConsoleTerminal::note_end_position(Place end) {
  if (end == end_) return;
  end_ = end;
  if (!taken_over_) return;
  saved_.end_x = end.x;
  saved_.end_y = end.y;
  api_.set_crash_give_back(saved_);
}

// The window scrolled back to the area, or to the cursor when the window is
// smaller than the area.
void ConsoleTerminal::bring_into_view() {
  if (!end_) return;  // nothing drawn yet
  const std::optional<ScreenInfo> info = api_.screen_info();
  if (!info) return;
  const ConsoleRect& window = info->window;
  const int width = window.width();
  const int height = window.height();
  const int left = width >= view_.columns ? follow(window.left, width, view_.x, view_.columns)
                                          : follow(window.left, width, end_->x, 1);
  const int top =
      height >= view_.rows ? follow(window.top, height, view_.y, view_.rows) : follow(window.top, height, end_->y, 1);
  if (left == window.left && top == window.top) return;
  api_.set_window(ConsoleRect{left, top, left + width - 1, top + height - 1});
  // The window shows other cells around the area now: blanked at the next
  // present.
  around_blank_ = false;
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

bool ConsoleTerminal::key_waiting() {
  pump();
  return !keys_.empty();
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
        // The console's timer may end a wait a little before its time: the
        // deadline decides.
        break;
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
  if (outcome.kind == KeyOutcome::Kind::kBell) bell_pending_ = true;
  if (outcome.kind != KeyOutcome::Kind::kKey && outcome.kind != KeyOutcome::Kind::kBell) return;
  bring_into_view();
  if (outcome.kind != KeyOutcome::Kind::kKey) return;
  const int copies = std::clamp<int>(record.key.repeat_count, 1, kMaxRepeat);
  for (int i = 0; i < copies; ++i) keys_.push_back(outcome.key);
}

}  // namespace veldrask::host::windows
