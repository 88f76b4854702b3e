// Draws frames of the 80 x 25 screen on a terminal of the VT100 line.
//
// The renderer keeps what it knows of the terminal in one value (Known):
// what each cell shows, the colours, where the cursor stands, whether it is
// shown and in which shape, whether the program's modes are set; each part
// is known or not, and invalidate(), resize() and give_back() each forget
// their own part. On present() it sends only the cells that differ, in one
// write, moves the cursor the cheapest way the terminal offers, and sends
// colours only when they change. Autowrap is off while the program draws,
// so writing the last column or the bottom-right cell never makes the
// terminal wrap or scroll; it is back on after give_back().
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
// Colours are the 16 PC colours on the terminal's own palette, or, on a
// terminal of direct colour, the standard PC palette as RGB.
//
// Sequences used, from the terminal's Capabilities (its terminfo entry, or
// xterm-like defaults), the parameterised ones applied by the
// ParameterEngine given at construction: cup, cuu1, cud1, cuf1, cub1, cuu,
// cud, cuf, cub, hpa, vpa, cr to move; clear, el, ed, ech to erase; sgr0,
// setaf, setab, bold, blink for colours; civis, cnorm for the cursor; smam,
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
#include <optional>
#include <string>
#include <vector>

#include "host/ansi/capabilities.h"
#include "host/ansi/glyphs.h"
#include "host/ansi/terminal_device.h"
#include "host/frame.h"

namespace veldrask::host::ansi {

// Bells rung less than this apart sound once.
inline constexpr std::chrono::milliseconds kBellGap{100};

class Renderer {
 public:
  Renderer(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs, ParameterEngine parameters);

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
  // such row). A later present takes the terminal over again.
  void give_back(const Frame& frame);
  // The terminal's contents and state are unknown (after a stop, or when
  // another program may have drawn): the next present sets the modes and
  // redraws everything.
  void invalidate();
  // Reads the window size again; the next present redraws everything.
  void resize();

  // What give_back() sends to put the terminal's modes back, for a handler
  // that cannot run the renderer.
  std::string give_back_sequence() const;

  const Capabilities& capabilities() const { return caps_; }
  TerminalSize size() const { return size_; }

 private:
  using Clock = std::chrono::steady_clock;

  struct Pen {
    int foreground = -1;  // ANSI colour number; -1 the terminal's default
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool operator==(const Pen&) const = default;
  };
  // A cell as the terminal shows it; attribute kDefaultColors after an
  // erase in the terminal's own colours.
  struct FrontCell {
    std::uint8_t code = ' ';
    std::uint16_t attribute = kDefaultColors;
  };
  static constexpr std::uint16_t kDefaultColors = 0x100;

  // `text` applied to the numbers by the engine; empty when `text` is.
  std::string with_parameters(const std::string& text, int first, int second = 0) const;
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
  // What blanks `count` cells from `column` without reaching past the area;
  // empty when the terminal has nothing that does.
  std::string erase_sequence(int column, int count) const;
  bool clear_stays_inside() const;
  void put_cell(int terminal_row, int column, Cell cell);
  void move_to(int row, int column);
  std::string best_move(int row, int column) const;
  std::string move_between(int from_row, int from_column, int row, int column) const;
  void set_pen(std::uint8_t attribute);
  // The terminal's own colours (sgr0).
  void reset_pen();
  Pen pen_for(std::uint8_t attribute) const;
  // The column the frame's cursor is shown in: its own, or the window's last
  // on a narrower window.
  int cursor_column(const Frame& frame) const;
  void place_cursor(const Frame& frame);
  // The bell, unless one sounded (or was held back) less than kBellGap ago.
  void sound_bell();
  std::string shape_sequence(CursorShape shape) const;
  std::string shape_reset() const;
  bool has_colour() const;
  bool direct_colour() const;
  bool erase_fills_background() const;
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
    struct PenState {
      Pen pen;
      std::uint16_t attribute = kDefaultColors;
    };
    std::optional<std::vector<FrontCell>> cells;  // what the view's cells show
    bool program_modes = false;                   // autowrap off, the keypad transmitting, pastes marked
    std::optional<PenState> pen;
    std::optional<Position> cursor;
    std::optional<bool> cursor_shown;
    std::optional<CursorShape> shape;

    // Another program may have drawn or set modes (after a stop): nothing.
    void forget_all() { *this = Known{}; }
    // The window's size changed: neither its cells nor the cursor's place.
    void forget_picture() {
      cells.reset();
      cursor.reset();
    }
    // After giving the terminal back: its own modes, the cursor shown in a
    // shape of the terminal's, the colours unknown.
    void given_back() {
      program_modes = false;
      pen.reset();
      cursor_shown = true;
      shape.reset();
    }
  };

  TerminalDevice& device_;
  Capabilities caps_;
  ParameterEngine parameters_;
  RgbForm rgb_foreground_;  // valid on a terminal of direct colour
  RgbForm rgb_background_;
  GlyphTable glyphs_;
  TerminalSize size_;
  ScreenView view_;  // the part of the frame the terminal shows
  Known known_;
  bool shape_touched_ = false;  // a shape was sent since the terminal was last given back
  bool bell_pending_ = false;
  std::optional<Clock::time_point> last_bell_;  // when a bell last went out or was held back
  Frame last_frame_{};                          // the frame of the last present
  std::string out_;
};

}  // namespace veldrask::host::ansi
