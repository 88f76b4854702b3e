// The text console: an 80 x 25 PC colour text screen with a cursor and a
// current pair of colours, and a keyboard that can be polled.
//
// The screen itself is a pure model (Screen); Console applies the console's
// operations to it, routes written bytes to standard output when that is
// redirected, and has the model drawn on the user's terminal when there is one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/streams.h"
#include "text/text.h"

namespace veldrask::host {
class Terminal;
}

namespace veldrask::console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kTextRows = 24;          // rows 1..24 scroll; row 25 never does
inline constexpr int kPendingWrapColumn = 81;

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// A key as the PC keyboard services deliver it.
struct PcKey {
  std::uint8_t char_code = 0;
  std::uint8_t scan_code = 0;
  bool operator==(const PcKey&) const = default;
};

// The cursor shape asked for by show_cursor, in scan lines 0..7 of a cell.
struct CursorShape {
  int first_line = 7;
  int last_line = 7;
  bool operator==(const CursorShape&) const = default;
};

// The screen model: cells, cursor (row 1..25, column 1..81 where 81 is the
// pending-wrap position), current colours, cursor visibility. No I/O.
class Screen {
 public:
  Screen();

  const Cell& cell(int row, int column) const;
  Cell& cell(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }
  void set_cursor(int row, int column) { row_ = row; column_ = column; }

  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // (background mod 8) * 16 + (foreground mod 16), plus 128 for foreground 16..31.
  std::uint8_t attribute() const;
  void set_colors_unchecked(int foreground, int background);

  bool cursor_visible() const { return cursor_visible_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  void set_cursor_visible(bool visible, CursorShape shape = {});

  // The 80 character bytes of a row, for tests and dumps.
  std::string row_text(int row) const;
  // The row's text with trailing blanks removed.
  std::string row_text_trimmed(int row) const;

 private:
  Cell cells_[kRows][kColumns];
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  bool cursor_visible_ = false;
  CursorShape cursor_shape_{};
};

class Renderer;
class KeyDecoder;
class KeyStream;

class Console {
 public:
  // `terminal` is where the screen is drawn, or null to keep it in memory only.
  // Standard input and output are redirected or not as `streams` says.
  // The console puts the terminal in raw mode at once (when keys are read
  // from it) and draws on it at the first present: it starts from a blank
  // screen with the cursor at row 1, column 1 and clears the terminal then,
  // without asking the terminal where its cursor was. The terminal must
  // outlive the console, whose destructor restores it if nobody did.
  Console(host::Streams& streams, host::Terminal* terminal);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Operations of the main flow -------------------------------------
  void clear_screen();
  void set_colors(int foreground, int background);    // error 5 out of range
  void move_cursor(int row, int column);              // error 5 out of range
  void write_text(std::string_view text);
  void write_line(std::string_view text);
  void advance_to_column(int column);
  // A text of 0, 1 or 2 characters, at once. When a redirected standard
  // input has run out, the input-end handler is called (it ends the program).
  // Called again and again without a key, it blocks up to 20 ms a call
  // (returning at once when a key comes), so a loop of polls does not spin.
  text::Text poll_key();

  // --- Internal operations -----------------------------------------------
  void put_char(std::uint8_t code);   // to standard output when that is redirected
  void line_end();                     // likewise
  void scroll_text_area();

  // --- Offered to the line editor -----------------------------------------
  void place_cursor(int row, int column);
  void show_cursor(int first_line, int last_line);
  void hide_cursor();
  void sound_bell();
  bool key_waiting();
  // Waits (without spinning) for a key. Keys from the terminal come as the
  // PC keyboard gives them: characters with their code (bytes 128..255 with
  // scan code 0), extended keys as code 0 and their scan code.
  PcKey read_key();
  // When standard input is redirected: its next byte as the key {byte, 0},
  // or nothing once it has run out. The line editor reads its keys here then.
  std::optional<PcKey> read_stdin_key();
  // put_char and line_end on the screen only, even when standard output is
  // redirected: the echo of a typed line.
  void screen_put_char(std::uint8_t code);
  void screen_line_end();
  // Writes bytes to standard output when it is redirected (the accepted
  // line); nothing otherwise.
  void write_to_redirected_stdout(std::string_view bytes);

  bool stdin_is_console() const;
  bool stdout_is_console() const;

  // --- Offered to the termination -------------------------------------------
  // Bytes of the fatal report, written to standard output outside the model's
  // own operations; after each line end (13 10) the cursor goes to column 1 of
  // the next row, row 24 at most. Drawn on the screen, a line end on row 24
  // scrolls the text area; with standard output redirected nothing scrolls.
  void write_report(std::string_view bytes);
  void discard_keys();                 // drops every key already typed
  void set_input_end_handler(std::function<void()> handler);
  // Puts back what the console changed on the terminal (cursor visibility and
  // shape, attributes, modes); the screen contents stay.
  void restore();
  // Takes the terminal over again after a stop (SIGCONT): modes and a redraw.
  void resume();

  // Sends what changed on the model to the terminal.
  void present();

  // --- Offered to the program's wiring ------------------------------------
  // Called whenever a wait for the terminal was woken by the signal pipe;
  // the hook drains the pipe and acts on the signals (it may end the run).
  void set_signal_hook(std::function<void()> hook);
  // The window size changed: reads it again, clears and redraws.
  void handle_resize();
  // The cursor the display had at start. On row 25 it is put on row 24 and
  // the text area is scrolled once at the first screen operation.
  void adopt_cursor(int row, int column);
  // The bytes that put the terminal's colours, autowrap, cursor shape and
  // visibility back, for a crash handler (empty without a terminal).
  std::string terminal_restore_bytes() const;

  const Screen& screen() const { return screen_; }

 private:
  void begin_screen_operation();
  void screen_char(std::uint8_t code);   // put_char on the screen
  void place_on_screen(std::uint8_t code);
  void screen_line_end_raw();
  void scroll_rows();
  void blank_screen();
  void stream_put_char(std::uint8_t code);
  int write_column() const;
  // Keys from the terminal: what it sent so far, decoded.
  void pump_terminal();
  std::optional<PcKey> next_terminal_key();
  // False once the terminal's input has hung up.
  bool wait_terminal(int timeout_ms);
  std::optional<PcKey> read_redirected_byte();

  host::Streams& streams_;
  host::Terminal* terminal_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<KeyDecoder> decoder_;
  std::unique_ptr<KeyStream> key_stream_;
  std::deque<PcKey> ready_keys_;
  Screen screen_;
  int stream_column_ = 1;
  bool scroll_pending_ = false;        // the cursor started on row 25
  bool report_after_cr_ = false;       // the last report byte was 13
  int empty_polls_ = 0;                // poll_key calls in a row that found nothing
  bool restored_ = false;
  std::function<void()> signal_hook_;
  std::function<void()> input_end_handler_;
};

}  // namespace veldrask::console
