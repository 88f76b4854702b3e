/*
 * Carries out the ConsoleApi calls with kernel32's console functions, turning plain structs into
 * Windows' records and back. Reading keys goes through the input handle, drawing and the cursor
 * through the output handle, while the title, the process list and the window are those of the
 * attached console and need neither. A refused call comes back as false, an empty optional or -1,
 * and the caller decides what follows. Between calls the object keeps just its two handles and
 * whether it must close the output one.
 */
#include "host/windows/kernel32_console.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "host/windows/console_control.h"

namespace veldrask::host::windows {
namespace {

// The plain copies in console_api.h carry the console's own values.
static_assert(key_state::kRightAlt == RIGHT_ALT_PRESSED && key_state::kLeftAlt == LEFT_ALT_PRESSED);
static_assert(key_state::kRightCtrl == RIGHT_CTRL_PRESSED && key_state::kLeftCtrl == LEFT_CTRL_PRESSED);
static_assert(key_state::kShift == SHIFT_PRESSED && key_state::kEnhancedKey == ENHANCED_KEY);
static_assert(key_state::kNumLock == NUMLOCK_ON && key_state::kCapsLock == CAPSLOCK_ON);
static_assert(console_mode::kProcessedInput == ENABLE_PROCESSED_INPUT && console_mode::kLineInput == ENABLE_LINE_INPUT);
static_assert(console_mode::kEchoInput == ENABLE_ECHO_INPUT && console_mode::kWindowInput == ENABLE_WINDOW_INPUT);
static_assert(console_mode::kVirtualTerminalInput == 0x0200 &&
              console_mode::kProcessedOutput == ENABLE_PROCESSED_OUTPUT);
static_assert(console_mode::kMouseInput == ENABLE_MOUSE_INPUT && console_mode::kQuickEdit == ENABLE_QUICK_EDIT_MODE &&
              console_mode::kExtendedFlags == ENABLE_EXTENDED_FLAGS);

// Under Wine started from a Unix terminal the console is that terminal,
// which stays when the program ends; its window is a hidden stand-in.
bool is_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// IsWindowVisible, looked up when asked: the program imports nothing from
// user32.dll, which a console program need not load at its start.
bool window_visible(HWND window) {
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return false;
  using IsWindowVisibleCall = BOOL(WINAPI*)(HWND);
  const auto call =
      reinterpret_cast<IsWindowVisibleCall>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "IsWindowVisible")));
  // A missing function counts as a window that is not visible.
  return call != nullptr && call(window) != FALSE;
}

// Event is a union, so EventType decides which member may be read. Other events, such as mouse or
// focus, still yield a record with its default kind, which keeps one plain record for each one
// read.
InputRecord plain_record(const INPUT_RECORD& record) {
  InputRecord plain;
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    plain.kind = InputKind::kBufferSize;
  } else if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    plain.kind = InputKind::kKey;
    plain.key = KeyEventRecord{key.bKeyDown != FALSE, key.wRepeatCount,      key.wVirtualKeyCode,
                               key.wVirtualScanCode,  key.uChar.UnicodeChar, key.dwControlKeyState};
  }
  return plain;
}

class Kernel32Console final : public ConsoleApi {
 public:
  Kernel32Console(HANDLE input, HANDLE output, bool owns_output)
      : input_(input), output_(output), owns_output_(owns_output) {}
  // A copy would close an owned output handle a second time.
  Kernel32Console(const Kernel32Console&) = delete;
  Kernel32Console& operator=(const Kernel32Console&) = delete;
  ~Kernel32Console() override {
    if (owns_output_) CloseHandle(output_);
  }

  std::optional<std::uint32_t> input_mode() override { return mode_of(input_); }
  bool set_input_mode(std::uint32_t mode) override { return input_ != nullptr && SetConsoleMode(input_, mode); }
  std::optional<std::uint32_t> output_mode() override { return mode_of(output_); }
  bool set_output_mode(std::uint32_t mode) override { return SetConsoleMode(output_, mode) != FALSE; }

  std::optional<ScreenInfo> screen_info() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    // Right and Bottom are the last column and row inside the window, not one past them: 80
    // columns from column 0 end at 79.
    const SMALL_RECT& w = info.srWindow;
    return ScreenInfo{info.dwSize.X,           info.dwSize.Y,           ConsoleRect{w.Left, w.Top, w.Right, w.Bottom},
                      info.dwCursorPosition.X, info.dwCursorPosition.Y, info.wAttributes};
  }

  std::optional<ConsoleCursor> cursor() override {
    CONSOLE_CURSOR_INFO info{};
    if (!GetConsoleCursorInfo(output_, &info)) return std::nullopt;
    return ConsoleCursor{static_cast<int>(info.dwSize), info.bVisible != FALSE};
  }

  bool set_cursor(ConsoleCursor cursor) override {
    const CONSOLE_CURSOR_INFO info{static_cast<DWORD>(cursor.size), cursor.visible ? TRUE : FALSE};
    return SetConsoleCursorInfo(output_, &info) != FALSE;
  }

  // Coordinates are cells of the whole buffer counted from 0, not of the visible window.
  bool set_cursor_position(int x, int y) override {
    return SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}) != FALSE;
  }

  bool set_attributes(std::uint16_t attributes) override {
    return SetConsoleTextAttribute(output_, attributes) != FALSE;
  }

  // The cells lie row by row and must fill the region, since Windows reads width times height of
  // them: 5 columns by 2 rows take 10 cells, the first 5 for the upper row.
  bool write_cells(ConsoleRect region, std::span<const ConsoleCell> cells) override {
    std::vector<CHAR_INFO> buffer(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      buffer[i].Char.UnicodeChar = cells[i].glyph;
      buffer[i].Attributes = cells[i].attribute;
    }
    // Windows clips the rectangle to the buffer and writes back the part it used, so it cannot be
    // const.
    SMALL_RECT target{static_cast<SHORT>(region.left), static_cast<SHORT>(region.top), static_cast<SHORT>(region.right),
                      static_cast<SHORT>(region.bottom)};
    const COORD size{static_cast<SHORT>(region.width()), static_cast<SHORT>(region.height())};
    return WriteConsoleOutputW(output_, buffer.data(), size, COORD{0, 0}, &target) != FALSE;
  }

  bool write_text(std::wstring_view text) override {
    DWORD written = 0;
    return WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
  }

  bool set_window(ConsoleRect window) override {
    const SMALL_RECT rect{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top),
                          static_cast<SHORT>(window.right), static_cast<SHORT>(window.bottom)};
    // TRUE makes the rectangle absolute buffer coordinates; FALSE would make it offsets from the
    // current window edges.
    return SetConsoleWindowInfo(output_, TRUE, &rect) != FALSE;
  }

  std::optional<std::wstring> title() override {
    // GetConsoleTitleW gives no length of its own: a title that fills the
    // buffer is read again into a larger one.
    for (std::size_t size = 256; size <= 65536; size *= 4) {
      std::wstring text(size, L'\0');
      // An empty title also returns length 0. Clearing the last error first tells it from a
      // failure, which would otherwise be confused with an error left by an earlier call.
      SetLastError(ERROR_SUCCESS);
      const DWORD length = GetConsoleTitleW(text.data(), static_cast<DWORD>(size));
      if (length == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
      // With 256 units a title of 254 is accepted, while 255 may have been cut short and is read
      // again with 1024.
      if (length + 1 < size) {
        text.resize(wcsnlen(text.c_str(), length));
        return text;
      }
    }
    return std::nullopt;
  }

  // The copy supplies the terminating null, which a string_view need not have.
  bool set_title(std::wstring_view title) override { return SetConsoleTitleW(std::wstring(title).c_str()) != FALSE; }

  std::optional<int> attached_processes() override {
    DWORD ids[4];
    // The call returns the full number of processes even when the array is too small, so 7
    // attached processes give 7. The ids themselves are not used.
    const DWORD count = GetConsoleProcessList(ids, 4);
    if (count == 0) return std::nullopt;
    return static_cast<int>(count);
  }

  bool window_closes_with_console() override {
    const HWND window = GetConsoleWindow();
    if (window == nullptr) return false;
    // Visibility is asked only under Wine; on Windows the short circuit leaves user32.dll
    // unloaded.
    return !is_wine() || window_visible(window);
  }

  // Counts unread events of every kind, so a positive number does not mean that a key is waiting.
  std::optional<int> pending_input() override {
    DWORD count = 0;
    if (input_ == nullptr || !GetNumberOfConsoleInputEvents(input_, &count)) return std::nullopt;
    return static_cast<int>(count);
  }

  int read_input(std::span<InputRecord> records) override {
    std::vector<INPUT_RECORD> buffer(records.size());
    DWORD got = 0;
    // Blocks until at least one event is there and takes what it returns off the queue; a caller
    // that must not block checks pending_input() first.
    if (!ReadConsoleInputW(input_, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) return -1;
    for (DWORD i = 0; i < got; ++i) records[i] = plain_record(buffer[i]);
    return static_cast<int>(got);
  }

  // Drops all unread events, size changes as well as keys.
  bool flush_input() override { return input_ != nullptr && FlushConsoleInputBuffer(input_); }
  void* input_wait_handle() override { return input_; }

  void set_crash_give_back(const SavedConsole& saved) override { set_console_give_back(input_, output_, saved); }
  void clear_crash_give_back() override { clear_console_give_back(); }

 private:
  // Nothing for a null handle or one that is not a console, such as a redirected file.
  static std::optional<std::uint32_t> mode_of(HANDLE handle) {
    DWORD mode = 0;
    if (handle == nullptr || !GetConsoleMode(handle, &mode)) return std::nullopt;
    return mode;
  }

  HANDLE input_;
  HANDLE output_;
  bool owns_output_;
};

}  // namespace

std::unique_ptr<ConsoleApi> make_kernel32_console(void* input, void* output, bool owns_output) {
  return std::make_unique<Kernel32Console>(static_cast<HANDLE>(input), static_cast<HANDLE>(output), owns_output);
}

}  // namespace veldrask::host::windows
