// A console in memory for the Windows host's tests: a screen buffer of
// cells with a window into it, a cursor, modes and attributes; key and size
// events typed into its input; a log of every write. A read or a wait that
// nothing typed could satisfy ends the test at once instead of blocking.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/console_api.h"
#include "host/windows/win32_event.h"

namespace veldrask::host::windows::testing {

class FakeConsole final : public ConsoleApi {
 public:
  FakeConsole(int buffer_columns, int buffer_rows, ConsoleRect window);

  // --- Script ---------------------------------------------------------------
  void type(const KeyEventRecord& key);
  // The window moves or changes its size; a size event is queued.
  void resize(int buffer_columns, int buffer_rows, ConsoleRect window);
  void fail_input() { input_fails_ = true; }
  // The window scrolls (the mouse wheel, a height-only resize): no event.
  void scroll_window(ConsoleRect window) { window_ = window; }
  // A key typed once the input has been flushed `flushes` times more (a key
  // pressed while the program waits).
  void type_after_flush(const KeyEventRecord& key, int flushes = 1) {
    after_flush_.push_back(AfterFlush{InputRecord{InputKind::kKey, key}, flushes});
  }
  // A wait on the input with nothing typed ends the test at once
  // (fakes/fail_fast.h): no key would ever come. Allowed here: the wait
  // ends by its timeout or a control notification.
  void allow_waits_without_input() { waits_without_input_ = true; }
  void set_attached_processes(int count) { attached_ = count; }
  void set_window_closes(bool closes) { window_closes_ = closes; }

  // --- Inspection -----------------------------------------------------------
  const ConsoleCell& cell(int x, int y) const { return cells_[y * columns_ + x]; }
  int buffer_columns() const { return columns_; }
  int buffer_rows() const { return rows_; }
  // The glyphs of `count` cells of row y from column x.
  std::wstring text(int x, int y, int count) const;
  const std::vector<ConsoleRect>& writes() const { return writes_; }
  void clear_log() { writes_.clear(); }
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }
  ConsoleCursor cursor_info() const { return cursor_; }
  std::uint32_t current_input_mode() const { return input_mode_; }
  std::uint32_t current_output_mode() const { return output_mode_; }
  std::uint16_t current_attributes() const { return attributes_; }
  const std::wstring& text_written() const { return text_written_; }
  int lines_scrolled() const { return lines_scrolled_; }
  const std::optional<SavedConsole>& crash_give_back() const { return crash_give_back_; }
  const std::wstring& current_title() const { return title_; }
  // Every title set, in order.
  const std::vector<std::wstring>& titles_set() const { return titles_set_; }
  // Every input mode set, in order.
  const std::vector<std::uint32_t>& input_modes_set() const { return input_modes_set_; }
  ConsoleRect window() const { return window_; }
  std::size_t events_waiting() const { return input_.size(); }

  // --- ConsoleApi -----------------------------------------------------------
  std::optional<std::uint32_t> input_mode() override { return input_mode_; }
  bool set_input_mode(std::uint32_t mode) override;
  std::optional<std::uint32_t> output_mode() override { return output_mode_; }
  bool set_output_mode(std::uint32_t mode) override;
  std::optional<ScreenInfo> screen_info() override;
  std::optional<ConsoleCursor> cursor() override { return cursor_; }
  bool set_cursor(ConsoleCursor cursor) override;
  bool set_cursor_position(int x, int y) override;
  bool set_attributes(std::uint16_t attributes) override;
  bool write_cells(ConsoleRect region, std::span<const ConsoleCell> cells) override;
  bool write_text(std::wstring_view text) override;
  bool set_window(ConsoleRect window) override;
  std::optional<std::wstring> title() override { return title_; }
  bool set_title(std::wstring_view title) override;
  std::optional<int> attached_processes() override { return attached_; }
  bool window_closes_with_console() override { return window_closes_; }
  std::optional<int> pending_input() override;
  int read_input(std::span<InputRecord> records) override;
  bool flush_input() override;
  void* input_wait_handle() override;
  void set_crash_give_back(const SavedConsole& saved) override { crash_give_back_ = saved; }
  void clear_crash_give_back() override { crash_give_back_.reset(); }

  // The state a console starts with: Wine's defaults.
  static constexpr std::uint32_t kStartInputMode = 0x1F7;
  static constexpr std::uint32_t kStartOutputMode = 0x3;

 private:
  void queue(const InputRecord& record);

  int columns_;
  int rows_;
  ConsoleRect window_;
  std::vector<ConsoleCell> cells_;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  ConsoleCursor cursor_{25, true};
  std::uint32_t input_mode_ = kStartInputMode;
  std::uint32_t output_mode_ = kStartOutputMode;
  std::uint16_t attributes_ = 7;
  std::vector<ConsoleRect> writes_;
  std::wstring text_written_;
  int lines_scrolled_ = 0;
  std::optional<SavedConsole> crash_give_back_;
  std::deque<InputRecord> input_;
  struct AfterFlush {
    InputRecord record;
    int flushes;  // still to come before it is typed
  };
  std::deque<AfterFlush> after_flush_;
  std::wstring title_ = L"C:\\Windows\\system32\\cmd.exe";
  std::vector<std::wstring> titles_set_;
  std::vector<std::uint32_t> input_modes_set_;
  int attached_ = 2;  // the shell that started the program, and the program
  bool window_closes_ = true;
  Win32Event ready_{true};
  bool input_fails_ = false;
  bool waits_without_input_ = false;
};

}  // namespace veldrask::host::windows::testing
