// The text console: the operations on the 80 x 25 PC colour text screen, the
// way written bytes go to standard output when that is redirected, and the
// drawing of the screen on the user's terminal when there is one.
//
// The screen itself is a pure model (screen.h); keys come through the
// console's Keyboard (keyboard.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "text/text.h"

namespace veldrask::console {

class Console {
 public:
  // `terminal` is where the screen is drawn (null: kept in memory only); it
  // must outlive the console. The console takes the terminal over at once
  // and draws on it at the first present, starting from a blank screen with
  // the cursor at row 1, column 1. The destructor gives the terminal back if
  // nobody did.
  Console(host::Streams& streams, host::Terminal* terminal);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Operations of the main flow ------------------------------------------
  void clear_screen();
  void set_colors(int foreground, int background);    // error 5 out of range
  void move_cursor(int row, int column);              // error 5 out of range
  void write_text(std::string_view text);
  void write_line(std::string_view text);
  void advance_to_column(int column);
  // Keyboard::poll_key, with the cursor hidden.
  text::Text poll_key();

  // --- Writing ----------------------------------------------------------------
  // A character or a line end: to standard output when it is redirected, on
  // the screen otherwise.
  void put_char(std::uint8_t code);
  void line_end();
  // The same on the screen only, whatever standard output is: the echo of a
  // typed line.
  void echo_char(std::uint8_t code);
  void echo_line_end();
  // Bytes to standard output when it is redirected (the accepted line);
  // nothing otherwise.
  //
  // Whatever goes to a redirected standard output is written after the
  // screen has been drawn as it stands: when both reach the same terminal
  // (`veldrask | cat`) they arrive in the order they were made, and neither
  // wipes the other.
  void write_to_redirected_stdout(std::string_view bytes);
  // Bytes of the fatal report, written outside the model's own operations:
  // after each line end (13 10) the cursor goes to column 1 of the next row,
  // row 24 at most. On the screen a line end on row 24 scrolls the text area
  // once more is written after it; until then the cursor stands on row 25,
  // below the picture, which the end of the program leaves where it is. To a
  // redirected standard output the bytes go as they are.
  void write_report(std::string_view bytes);
  // The bell, on the terminal the screen is drawn on.
  void sound_bell();

  // --- State --------------------------------------------------------------------
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  bool stdin_is_console() const { return !streams_.stdin_redirected(); }
  bool stdout_is_console() const { return !streams_.stdout_redirected(); }

  // --- The terminal -------------------------------------------------------------
  // Sends what was written to standard output, then what changed on the
  // screen to the terminal.
  void present();
  // Gives the terminal back as it was (modes, cursor, colours); the picture
  // stays. A later resume() takes it over again.
  void restore();
  void resume();
  // The window changed its size: draws everything again.
  void handle_resize();

 private:
  void screen_char(std::uint8_t code);
  void stream_char(std::uint8_t code);
  int write_column() const;
  void draw_before_output();
  // The fatal report on the screen: a line end, and a character.
  void report_next_row(bool to_stream, int column);
  void report_char(std::uint8_t code);
  bool report_below_text_area() const;
  // A character follows a line end that left the cursor below the text
  // area: the scroll it put off.
  void settle_report_row();

  host::Streams& streams_;
  host::Terminal* terminal_;
  Screen screen_;
  Keyboard keyboard_;
  int stream_column_ = 1;         // where a redirected standard output's line stands
  bool report_after_cr_ = false;  // the last report byte was 13
  // The report's line end on row 24 has not scrolled yet: the cursor is on
  // row 25 below the text area. Any other write or move forgets it.
  bool report_below_ = false;
  bool restored_ = false;
};

}  // namespace veldrask::console
