// Draws frames of the 80 x 25 screen on a terminal of the VT100 line.
//
// The renderer keeps what it knows of the terminal in one value (Known):
// what each cell shows, the colours, where the cursor stands, whether it is
// shown and in which shape, whether the program's modes are set; each part
// is known or not, and the renderer forgets it whole (invalidate(), and
// give_back(), after which the terminal is another program's). On present()
// it sends only the cells that differ, in one write, moves the cursor the
// cheapest way the terminal offers (Moves), and sets the colours only when
// they change (PenRules); blanks are erased where that is shorter than
// writing them and stays within the area (Erasing). Autowrap is off while
// the program draws, so writing the last column or the bottom-right cell
// never makes the terminal wrap or scroll; it is back on after give_back().
//
// The 80 x 25 screen occupies the terminal's top-left corner, as
// screen_view() (host/frame.h) places it: a terminal of 24 rows shows rows
// 1..24, a smaller one the rows around the cursor, a narrower one the left
// columns.
//
// Nothing in PC colours is drawn outside the 80 x 25 area: where the window
// is larger, no clear or erase in the area's colours reaches past column 80
// or row 25 (each row of the area is erased on its own, with ech where
// erasing to the end of the line would go further). Whenever the whole
// picture is drawn (the first present, after a resize or an invalidate),
// the part of the window outside the area is erased in the terminal's own
// colours first, so that old text does not stand around the picture.
//
// Sequences used, from the terminal's Capabilities (its terminfo entry, or
// xterm-like defaults), the parameterised ones applied by the
// ParameterEngine given at construction: the moves (moves.h), the erases
// (erasing.h) and the pen (pen.h); civis, cnorm for the cursor; smam,
// rmam for autowrap; smkx, rmkx for the keypad's transmit mode (on while the
// program has the terminal, as some terminals send the entry's key strings
// only then); BE, BD for bracketed paste (on while the program has the
// terminal, so that a paste still arriving at the end can be told and
// dropped); bel for the bell, which sounds once for bells rung less than
// kBellGap apart (a paste that arrives in pieces, each with a redraw of
// its own, and overflows the line). Written here rather than taken from the
// entry: the cursor's shape as DECSCUSR (CSI n SP q) where the entry has Ss
// or the family takes it, as CSI ? n c on the Linux console; line feeds on
// the last row when the terminal is given back with the cursor below it, so
// that what follows starts below the picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/ansi/capabilities.h"
#include "host/ansi/erasing.h"
#include "host/ansi/glyphs.h"
#include "host/ansi/moves.h"
#include "host/ansi/pen.h"
#include "host/ansi/terminal_device.h"
#include "host/frame.h"

namespace veldrask::host::ansi {

// Bells rung less than this apart sound once.
inline constexpr std::chrono::milliseconds kBellGap{100};
// What tells the time at which a bell sounds: the steady clock, or a test's.
using BellClock = std::function<std::chrono::steady_clock::time_point()>;

class Renderer {
 public:
  Renderer(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs, ParameterEngine parameters,
           BellClock bell_clock = std::chrono::steady_clock::now);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sends what differs between the terminal and `frame`; nothing at all when
  // it is the frame presented last.
  void present(const Frame& frame);
  // The bell goes out with the next present, unless one rang less than
  // kBellGap before.
  void ring_bell() { bell_pending_ = true; }
  // Presents `frame`, then puts back what the program changed: colours,
  // autowrap, the keypad's mode, bracketed paste, the cursor shape, and the
  // cursor shown where the frame's cursor stands (on row 26: at the start
  // of the row below the picture, the terminal scrolling when it has no
  // such row). Nothing is known of the terminal afterwards: a later present
  // takes it over again and draws everything.
  void give_back(const Frame& frame);
  // The terminal's contents, modes and size are unknown (after a stop, a
  // change of size, or when another program may have drawn): the window's
  // size is read again, and the next present sets the modes and draws
  // everything.
  void invalidate();

  // What give_back() sends to put the terminal's modes back, for a handler
  // that cannot run the renderer.
  std::string give_back_sequence() const;

  const Capabilities& capabilities() const { return caps_; }
  TerminalSize size() const { return size_; }

 private:
  // A cell as the terminal shows it; attribute kDefaultColors after an
  // erase in the terminal's own colours.
  struct FrontCell {
    std::uint8_t code = ' ';
    std::uint16_t attribute = kDefaultColors;
  };

  void update_viewport(const Frame& frame);
  void clear_all(const Frame& frame);
  void erase_outside();
  void erase_rows(const Frame& frame);
  int most_common_blank(const Frame& frame, int first_row, int last_row) const;
  void draw_row(const Frame& frame, int terminal_row);
  void fill_gap(const Frame& frame, int terminal_row, int column);
  // Erases the run of blanks from `column` (up to `limit`) when that is
  // cheaper than writing it; the run's last column, or 0.
  int erase_blank_run(const Frame& frame, int terminal_row, int column, int limit);
  void erase_cells(int terminal_row, int column, int count, std::uint8_t attribute, const std::string& sequence);
  void put_cell(int terminal_row, int column, Cell cell);
  void move_to(int row, int column);
  // The cheapest move from where the cursor is known to stand.
  std::string best_move(int row, int column) const;
  void set_pen(std::uint8_t attribute);
  // The terminal's own colours (sgr0).
  void reset_pen();
  // The frame's cursor on the terminal: the row (which may lie outside the
  // view), the column (the frame's, or the window's last on a narrower
  // window), and whether it is shown (visible, on a row of the view).
  int cursor_row(const Frame& frame) const { return frame.cursor_row - view_.top + 1; }
  int cursor_column(const Frame& frame) const;
  bool cursor_shown(const Frame& frame) const;
  void hide_cursor();
  void place_cursor(const Frame& frame);
  // The bell, unless one sounded (or was held back) less than kBellGap ago.
  void sound_bell();
  std::string shape_sequence(CursorShape shape) const;
  std::string shape_reset() const;
  // What puts back the terminal's autowrap, keypad mode, pastes, cursor
  // shape (when one was sent) and shown cursor.
  std::string modes_put_back(bool shape_sent) const;
  bool looks_same(FrontCell front, Cell back) const;
  bool pen_draws_like(Cell cell) const;
  FrontCell& front(int terminal_row, int column) {
    return (*known_.cells)[(terminal_row - 1) * kScreenColumns + column - 1];
  }
  int model_row(int terminal_row) const { return view_.top + terminal_row - 1; }

  // What the renderer knows of the terminal. What it does not know is
  // empty (or false), and is sent in full before anything relies on it.
  struct Known {
    struct Position {
      int row = 1;
      int column = 1;
      bool operator==(const Position&) const = default;
    };
    std::optional<std::vector<FrontCell>> cells;  // what the view's cells show
    bool program_modes = false;                   // autowrap off, the keypad transmitting, pastes marked
    std::optional<PenState> pen;
    std::optional<Position> cursor;
    std::optional<bool> cursor_shown;
    std::optional<CursorShape> shape;
  };

  TerminalDevice& device_;
  Capabilities caps_;
  Moves moves_;
  PenRules pen_;
  Erasing erasing_;
  GlyphTable glyphs_;
  TerminalSize size_;
  ScreenView view_;  // the part of the frame the terminal shows
  Known known_;
  bool shape_touched_ = false;  // a shape was sent since the terminal was last given back
  bool bell_pending_ = false;
  BellClock bell_clock_;
  std::optional<std::chrono::steady_clock::time_point> last_bell_;  // when a bell last went out or was held back
  Frame last_frame_{};                                              // the frame of the last present
  std::string out_;
};

}  // namespace veldrask::host::ansi
