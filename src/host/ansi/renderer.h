// Draws frames of the 80 x 25 screen on a terminal of the VT100 line.
//
// The renderer keeps the frame it last sent (what the terminal shows, as far
// as it knows) and, on present(), sends only the cells that differ, in one
// write(). It knows where the terminal's cursor is, or that it does not,
// and moves it the cheapest way the terminal offers. Colours are sent only
// when they change. Autowrap is off while the program draws, so writing the
// last column or the bottom-right cell never makes the terminal wrap or
// scroll; it is back on after restore().
//
// The 80 x 25 screen occupies the terminal's top-left corner: a terminal of
// 24 rows shows rows 1..24, a smaller one the rows around the cursor, a
// narrower one the left columns.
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
// Sequences used, all from the terminal's terminfo entry (or xterm-like
// defaults): cup, cuu1, cud1, cuf1, cub1, cuu, cud, cuf, cub, hpa, vpa, cr
// to move; clear, el, ed, ech to erase; sgr0, setaf, setab, bold, blink for
// colours; civis, cnorm for the cursor, with DECSCUSR (CSI n SP q) where the
// entry has Ss and CSI ? n c on the Linux console for its shape; smam, rmam
// for autowrap; smkx, rmkx for the keypad's transmit mode (on while the
// program has the terminal, as some terminals send the entry's key strings
// only then); bel for the bell; a line feed on the last row, to leave the
// cursor below the picture at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ansi/capabilities.h"
#include "host/ansi/glyphs.h"
#include "host/ansi/terminal_device.h"
#include "host/frame.h"

namespace veldrask::host::ansi {

class Renderer {
 public:
  Renderer(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs);

  // Sends what differs between the terminal and `frame`; nothing at all when
  // it is the frame presented last.
  void present(const Frame& frame);
  // The bell goes out with the next present.
  void ring_bell() { bell_pending_ = true; }
  // Presents `frame`, then puts back what the program changed: colours,
  // autowrap, the cursor shape, and the cursor shown where the frame's
  // cursor stands. A later present takes the terminal over again.
  void restore(const Frame& frame);
  // The terminal's contents and state are unknown (after a stop, or when
  // another program may have drawn): the next present redraws everything.
  void invalidate();
  // Reads the window size again; the next present clears and redraws.
  void resize();

  // What restore() sends to put the terminal's state back, for a handler
  // that cannot run the renderer.
  std::string restore_sequence() const;

  const Capabilities& capabilities() const { return caps_; }
  TerminalSize size() const { return size_; }

 private:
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
  Pen pen_for(std::uint8_t attribute) const;
  void place_cursor(const Frame& frame);
  std::string shape_sequence(CursorShape shape) const;
  std::string shape_reset() const;
  bool has_colour() const;
  bool direct_colour() const;
  bool erase_fills_background() const;
  bool looks_same(FrontCell front, Cell back) const;
  bool pen_draws_like(Cell cell) const;
  FrontCell& front(int terminal_row, int column) { return front_[(terminal_row - 1) * kScreenColumns + column - 1]; }
  int model_row(int terminal_row) const { return top_ + terminal_row - 1; }

  TerminalDevice& device_;
  Capabilities caps_;
  RgbForm rgb_foreground_;  // valid on a terminal of direct colour
  RgbForm rgb_background_;
  GlyphTable glyphs_;
  TerminalSize size_;
  int top_ = 1;
  int view_rows_ = kScreenRows;
  int view_columns_ = kScreenColumns;
  std::vector<FrontCell> front_;
  bool frame_valid_ = false;  // front_ is what the terminal shows
  bool taken_over_ = false;   // autowrap is off
  Pen pen_;
  bool pen_known_ = false;
  std::uint16_t pen_attribute_ = kDefaultColors;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_known_ = false;
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  CursorShape shape_sent_{};
  bool shape_known_ = false;
  bool shape_touched_ = false;  // a shape was sent since the last restore
  bool bell_pending_ = false;
  Frame last_frame_{};  // the frame of the last present
  std::string out_;
};

}  // namespace veldrask::host::ansi
