// The few console calls the Windows host makes, behind an interface of its
// own, so that the screen and the keys can be tested against a scripted
// console. The types are plain copies of what the calls take and give, in
// the same units (cells, zero-based buffer coordinates, the same bits), so
// the real implementation only forwards; nothing here needs <windows.h>.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veldrask::host::windows {

// Bits of a key event's control-key state, as the console sets them.
namespace key_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kNumLock = 0x0020;
inline constexpr std::uint32_t kScrollLock = 0x0040;
inline constexpr std::uint32_t kCapsLock = 0x0080;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;  // a key of the separate cursor block, keypad Enter, ...
inline constexpr std::uint32_t kAlt = kLeftAlt | kRightAlt;
inline constexpr std::uint32_t kCtrl = kLeftCtrl | kRightCtrl;
}  // namespace key_state

// Bits of the console's input and output modes that the host changes.
namespace console_mode {
inline constexpr std::uint32_t kProcessedInput = 0x0001;  // Ctrl-C is a signal
inline constexpr std::uint32_t kLineInput = 0x0002;
inline constexpr std::uint32_t kEchoInput = 0x0004;
inline constexpr std::uint32_t kWindowInput = 0x0008;           // size changes come as input events
inline constexpr std::uint32_t kMouseInput = 0x0010;            // mouse events come as input events
inline constexpr std::uint32_t kQuickEdit = 0x0040;             // a click starts a selection (with kExtendedFlags)
inline constexpr std::uint32_t kExtendedFlags = 0x0080;         // kQuickEdit is set or cleared by this mode
inline constexpr std::uint32_t kVirtualTerminalInput = 0x0200;  // keys as escape sequences
inline constexpr std::uint32_t kProcessedOutput = 0x0001;       // BEL rings, LF moves down
}  // namespace console_mode

// A rectangle of cells, its edges included.
struct ConsoleRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const ConsoleRect&) const = default;
};

struct ConsoleCell {
  wchar_t glyph = L' ';
  std::uint16_t attribute = 7;
  bool operator==(const ConsoleCell&) const = default;
};

struct ConsoleCursor {
  int size = 25;  // percent of the cell, 1..100
  bool visible = true;
  bool operator==(const ConsoleCursor&) const = default;
};

struct ScreenInfo {
  int buffer_columns = 80;
  int buffer_rows = 25;
  ConsoleRect window{0, 0, 79, 24};  // the visible part of the buffer
  int cursor_x = 0;
  int cursor_y = 0;
  std::uint16_t attributes = 7;  // what text is written in
};

struct KeyEventRecord {
  bool key_down = true;
  std::uint16_t repeat_count = 1;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;      // the key's make code
  wchar_t character = 0;            // the UTF-16 unit the key typed, or 0
  std::uint32_t control_state = 0;  // key_state bits
};

enum class InputKind { kKey, kBufferSize, kOther };

struct InputRecord {
  InputKind kind = InputKind::kOther;
  KeyEventRecord key{};  // kKey only
};

// What the console had when the program took it over, for putting back.
struct SavedConsole {
  std::optional<std::uint32_t> input_mode;  // none when keys are not read
  std::optional<std::uint32_t> output_mode;
  ConsoleCursor cursor{};
  std::uint16_t attributes = 7;
  std::optional<std::wstring> title;  // none when it could not be read
  int end_x = 0;                      // where the cursor goes at the end
  int end_y = 0;
};

class ConsoleApi {
 public:
  virtual ~ConsoleApi() = default;

  virtual std::optional<std::uint32_t> input_mode() = 0;
  virtual bool set_input_mode(std::uint32_t mode) = 0;
  virtual std::optional<std::uint32_t> output_mode() = 0;
  virtual bool set_output_mode(std::uint32_t mode) = 0;

  virtual std::optional<ScreenInfo> screen_info() = 0;
  virtual std::optional<ConsoleCursor> cursor() = 0;
  virtual bool set_cursor(ConsoleCursor cursor) = 0;
  virtual bool set_cursor_position(int x, int y) = 0;
  virtual bool set_attributes(std::uint16_t attributes) = 0;
  // Writes `cells` (row by row, region.width() a row) into `region`.
  virtual bool write_cells(ConsoleRect region, std::span<const ConsoleCell> cells) = 0;
  // Writes text at the cursor as the output mode says (BEL, line feed).
  virtual bool write_text(std::wstring_view text) = 0;
  // Scrolls the window to `window` (a rectangle of the buffer of the
  // window's size).
  virtual bool set_window(ConsoleRect window) = 0;

  virtual std::optional<std::wstring> title() = 0;
  virtual bool set_title(std::wstring_view title) = 0;
  // How many processes are attached to the console, this one included.
  virtual std::optional<int> attached_processes() = 0;
  // True when the console has a window that closes once no process is
  // attached to it any more (a console made for a program started from
  // Explorer); false for one that is a terminal outliving the program.
  virtual bool window_closes_with_console() = 0;

  // The number of input events waiting; none when the input cannot be read.
  virtual std::optional<int> pending_input() = 0;
  // Reads up to records.size() waiting events; -1 on failure. Never called
  // with nothing waiting.
  virtual int read_input(std::span<InputRecord> records) = 0;
  virtual bool flush_input() = 0;
  // A handle that is signalled while input events wait (null: none).
  virtual void* input_wait_handle() = 0;

  // What a crash or a forced ending puts back; cleared when the program
  // has put it back itself.
  virtual void set_crash_give_back(const SavedConsole& saved) = 0;
  virtual void clear_crash_give_back() = 0;
};

}  // namespace veldrask::host::windows
