// The Windows console as the terminal the screen is drawn on and the keys
// come from.
//
// Drawing: the 80 x 25 frame is an area of the console's buffer, cell by
// cell (the buffer's own colours stay outside it). The area takes its place
// when the console is taken over: the window's top-left corner, moved up or
// left as far as the area needs to fit the buffer. Every present writes
// there, wherever the window has been scrolled since; only a buffer that
// became too small for the area at that place moves it, to the buffer's
// top-left corner. A key that arrives while the area is out of the window
// scrolls the window back to it (the cursor's row and column when the window
// is smaller than the area), as the console does for its cursor. As on every
// host (screen_view, host/frame.h), a buffer of 24 rows shows rows 1..24, a
// smaller one the rows around the cursor, a narrower one the left columns.
//
// A cell's PC attribute is the console's attribute, bit 7 (blink) cleared;
// its byte is its CP437 glyph, 0 a blank. A present writes only the cells
// that changed since the last one, one write per row's changed span; after
// a change of the buffer's size everything is drawn again. Whenever the
// picture is drawn whole (the take-over, a change of size, the window
// brought back to the area by a key), the rest of the window and of the
// buffer rows the area takes is blanked in the console's own attribute (the
// one it had at the take-over), so that no old text stands beside or below
// the picture. The cursor is
// sized 25 for the underline shapes, 100 for the taller ones. Bells rung
// since the last present sound once, as a BEL written to the console.
//
// Keys: key events read with the console's input calls, translated by
// key_translation.h; Ctrl-C and Ctrl-Break that arrive as control
// notifications become keys too while the console is taken over. Waiting
// blocks on the console's input handle and the control notifications; a
// change of the buffer's size is handed on as kResized.
//
// take_over() saves the input and output modes, the cursor, the text
// attributes and the window's title; it turns off processed input (Ctrl-C
// a key), line input and echo, keys as escape sequences, mouse input and
// QuickEdit (a click would start a selection and hold the output); size
// changes are asked for, and the title is VELDRASK. give_back() presents,
// puts all that back exactly, leaves the cursor where the frame has it (on
// row 26: at the start of the buffer row below the area, where there is
// one), and discards the input records still queued: a paste is put into
// the console's input all at once, and its rest would run in the shell.
#pragma once

#include <array>
#include <deque>
#include <optional>

#include "host/terminal.h"
#include "host/windows/console_api.h"
#include "host/windows/host_waits.h"

namespace veldrask::host::windows {

class ConsoleTerminal final : public Terminal, public KeySink {
 public:
  // `reads_keys`: keys come from this console's input.
  ConsoleTerminal(ConsoleApi& api, HostWaits& waits, bool reads_keys);
  ~ConsoleTerminal() override;
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  void take_over() override;
  void give_back(const Frame& frame) override;
  void present(const Frame& frame) override;
  void ring_bell() override { bell_pending_ = true; }
  void redraw_all() override;
  TerminalSize size() override;

  bool reads_keys() const override { return reads_keys_; }
  bool key_waiting() override;
  std::optional<PcKey> take_key() override;
  WaitResult wait_for_key(int timeout_ms) override;
  void discard_keys() override;

  void push_key(PcKey key) override { keys_.push_back(key); }

 private:
  // Where the frame is shown: the buffer cell of its first row and column
  // shown, the first frame row shown and how many rows and columns are.
  struct Viewport {
    int x = 0;
    int y = 0;
    int top = 1;
    int rows = 0;
    int columns = 0;
    bool operator==(const Viewport&) const = default;
  };
  struct Place {
    int x = 0;
    int y = 0;
    bool operator==(const Place&) const = default;
  };

  Viewport viewport_for(const ScreenInfo& info, const Frame& frame);
  void take_place(const ScreenInfo& info);
  void draw_row(const Frame& frame, int row);
  // Blanks what lies around the area: the window's cells outside it and the
  // rest of the buffer rows it takes.
  void blank_around_area(const ScreenInfo& info);
  void blank(ConsoleRect region);
  void place_cursor(const Frame& frame);
  void note_end_position(Place end);
  void bring_into_view();
  void pump();
  void note_input(const InputRecord& record);

  Cell& front(int row, int column) { return front_[(row - 1) * kScreenColumns + column - 1]; }

  ConsoleApi& api_;
  HostWaits& waits_;
  const bool reads_keys_;
  bool taken_over_ = false;
  SavedConsole saved_{};

  std::array<Cell, kScreenRows * kScreenColumns> front_{};  // what the window shows
  bool front_valid_ = false;
  bool around_blank_ = false;                 // what lies around the area was blanked since it was drawn whole
  std::optional<std::uint16_t> own_colours_;  // the console's attribute at the take-over
  Viewport view_{};
  std::optional<Place> area_;  // the area's buffer position, once taken
  std::optional<Place> end_;   // the buffer cell of the frame's cursor, once drawn
  int small_window_top_ = 1;
  std::optional<ConsoleCursor> cursor_sent_;
  std::optional<std::pair<int, int>> position_sent_;
  bool bell_pending_ = false;

  std::deque<PcKey> keys_;
  bool resized_ = false;
  bool input_failed_ = false;
};

}  // namespace veldrask::host::windows
