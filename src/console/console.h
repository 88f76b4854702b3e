// The text console: the operations on the 80 x 25 PC colour text screen that
// the main flow uses, over the parts that do the work. The screen itself is a
// pure model that holds every rule of writing (screen.h); where written
// characters go is the Output's, the fatal report's bytes the ReportWriter's
// (output.h); the drawing on the user's terminal is the Display's
// (display.h); keys come through the Keyboard (keyboard.h).
#pragma once

#include <string_view>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/screen.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "text/text.h"

namespace veldrask::console {

class Console {
 public:
  // `terminal` is where the screen is drawn (null: kept in memory only); a
  // key read that meets the end of the run ends it through `endings`. Both
  // must outlive the console. The console takes the terminal over at once
  // and draws on it at the first present, starting from a blank screen with
  // the cursor at row 1, column 1. The terminal is given back at the end if
  // nobody did.
  Console(host::Streams& streams, host::Terminal* terminal, RunEndings& endings);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Operations of the main flow; each hides the cursor --------------------
  void clear_screen();
  void set_colors(int foreground, int background);  // error 5 out of range
  void move_cursor(int row, int column);            // error 5 out of range
  void write_text(std::string_view text);
  void write_line(std::string_view text);
  void advance_to_column(int column);
  // Keyboard::poll_key.
  text::Text poll_key();

  // The cursor shown in `shape` while a key is awaited, and hidden again.
  void show_cursor(CursorShape shape) { screen_.set_cursor_visible(true, shape); }
  void hide_cursor() { screen_.set_cursor_visible(false); }

  // --- The parts ------------------------------------------------------------
  const Screen& screen() const { return screen_; }
  Output& output() { return output_; }
  ReportWriter& report() { return report_; }
  Display& display() { return display_; }
  Keyboard& keyboard() { return keyboard_; }

 private:
  Screen screen_;
  Display display_;
  Output output_;
  ReportWriter report_;
  Keyboard keyboard_;
};

}  // namespace veldrask::console
