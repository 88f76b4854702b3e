/*
 * Models the screen as one row-major vector of cells and the input as a queue paired with an
 * event. Script calls and the keys held back for a flush enter through queue(), which sets the
 * event; a read that empties the queue, or a flush, resets it, and the handle given out for
 * waiting is that event's. Some calls the console would refuse return false and change nothing,
 * while cell writes, window moves and reads that break the fake's rules throw, so the test stops
 * at the offending call.
 */
#include "fake_console.h"

#include <algorithm>
#include <stdexcept>

#include "fakes/fail_fast.h"

namespace veldrask::host::windows::testing {

FakeConsole::FakeConsole(int buffer_columns, int buffer_rows, ConsoleRect window)
    : columns_(buffer_columns),
      rows_(buffer_rows),
      window_(window),
      cells_(static_cast<std::size_t>(buffer_columns * buffer_rows), ConsoleCell{L'.', 0x0A}) {}

void FakeConsole::type(const KeyEventRecord& key) { queue(InputRecord{InputKind::kKey, key}); }

void FakeConsole::resize(int buffer_columns, int buffer_rows, ConsoleRect window) {
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(buffer_columns * buffer_rows), ConsoleCell{L'.', 0x0A});
  for (int y = 0; y < std::min(rows_, buffer_rows); ++y) {
    // cell() indexes by the old width, so the copy must finish before columns_ changes. Going from
    // 80 to 100 columns, the cell at (0, 1) moves from index 80 to index 100.
    for (int x = 0; x < std::min(columns_, buffer_columns); ++x) cells[y * buffer_columns + x] = cell(x, y);
  }
  cells_ = std::move(cells);
  columns_ = buffer_columns;
  rows_ = buffer_rows;
  window_ = window;
  queue(InputRecord{InputKind::kBufferSize, {}});
}

std::wstring FakeConsole::text(int x, int y, int count) const {
  std::wstring glyphs;
  for (int i = 0; i < count; ++i) glyphs.push_back(cell(x + i, y).glyph);
  return glyphs;
}

bool FakeConsole::set_input_mode(std::uint32_t mode) {
  input_mode_ = mode;
  input_modes_set_.push_back(mode);
  return true;
}

bool FakeConsole::set_output_mode(std::uint32_t mode) {
  output_mode_ = mode;
  return true;
}

std::optional<ScreenInfo> FakeConsole::screen_info() {
  return ScreenInfo{columns_, rows_, window_, cursor_x_, cursor_y_, attributes_};
}

bool FakeConsole::set_cursor(ConsoleCursor cursor) {
  // The console refuses sizes outside 1..100.
  if (cursor.size < 1 || cursor.size > 100) return false;
  cursor_ = cursor;
  return true;
}

bool FakeConsole::set_cursor_position(int x, int y) {
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return false;
  cursor_x_ = x;
  cursor_y_ = y;
  return true;
}

bool FakeConsole::set_attributes(std::uint16_t attributes) {
  attributes_ = attributes;
  return true;
}

// Right and bottom are inclusive: in an 80 by 25 buffer they reach at most 79 and 24. A refused
// region throws before it is logged.
bool FakeConsole::write_cells(ConsoleRect region, std::span<const ConsoleCell> cells) {
  if (region.left < 0 || region.top < 0 || region.right >= columns_ || region.bottom >= rows_ ||
      cells.size() != static_cast<std::size_t>(region.width() * region.height())) {
    throw std::logic_error("write outside the buffer or of the wrong size");
  }
  writes_.push_back(region);
  std::size_t i = 0;
  for (int y = region.top; y <= region.bottom; ++y) {
    for (int x = region.left; x <= region.right; ++x) cells_[y * columns_ + x] = cells[i++];
  }
  return true;
}

// Only line feeds act on the screen: other characters are recorded in text_written_ but neither
// fill cells nor move the cursor.
bool FakeConsole::write_text(std::wstring_view text) {
  text_written_.append(text);
  for (const wchar_t c : text) {
    if (c != L'\n') continue;
    // A line feed on the last row moves the buffer up.
    cursor_x_ = 0;
    if (cursor_y_ + 1 < rows_) {
      ++cursor_y_;
    } else {
      // The rotation carries the top row to the end, where the fill blanks it in the current
      // attributes; the cursor stays on the last row.
      std::rotate(cells_.begin(), cells_.begin() + columns_, cells_.end());
      std::fill(cells_.end() - columns_, cells_.end(), ConsoleCell{L' ', attributes_});
      ++lines_scrolled_;
    }
  }
  return true;
}

// This call can only move the window; a change of size comes through resize().
bool FakeConsole::set_window(ConsoleRect window) {
  if (window.width() != window_.width() || window.height() != window_.height() || window.left < 0 || window.top < 0 ||
      window.right >= columns_ || window.bottom >= rows_) {
    throw std::logic_error("a window outside the buffer or of another size");
  }
  window_ = window;
  return true;
}

bool FakeConsole::set_title(std::wstring_view title) {
  title_ = title;
  titles_set_.emplace_back(title);
  return true;
}

std::optional<int> FakeConsole::pending_input() {
  if (input_fails_) return std::nullopt;
  return static_cast<int>(input_.size());
}

int FakeConsole::read_input(std::span<InputRecord> records) {
  if (input_.empty()) throw std::logic_error("a read with nothing waiting would block");
  int got = 0;
  while (!input_.empty() && static_cast<std::size_t>(got) < records.size()) {
    records[got++] = input_.front();
    input_.pop_front();
  }
  // A partial read leaves the event set: with three records and room for two, the third still
  // wakes the next wait.
  if (input_.empty()) ready_.reset();
  return got;
}

bool FakeConsole::flush_input() {
  input_.clear();
  ready_.reset();
  std::deque<AfterFlush> later;
  // This runs after the clear and the reset, so keys falling due survive this flush and signal
  // again. A count of 1 is typed by the next flush, 2 by the one after.
  for (AfterFlush& typed : after_flush_) {
    if (--typed.flushes <= 0) {
      queue(typed.record);
    } else {
      later.push_back(typed);
    }
  }
  after_flush_ = std::move(later);
  return true;
}

void* FakeConsole::input_wait_handle() {
  // The check happens when the handle is requested, so a key must be queued by then.
  if (input_.empty() && !input_fails_ && !waits_without_input_) {
    script_ran_out("FakeConsole",
                   "a wait for input with nothing typed: no key would ever come; type one (before the wait, or "
                   "type_after_flush), make the input fail, or allow waits that end otherwise");
  }
  return ready_.handle();
}

void FakeConsole::queue(const InputRecord& record) {
  input_.push_back(record);
  ready_.set();
}

}  // namespace veldrask::host::windows::testing
