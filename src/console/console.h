// The text console: the operations on the 80 x 25 PC colour text screen that
// the main flow uses, over the parts that do the work. The screen itself is a
// pure model of the rules of writing (screen.h), a redirected standard
// output's line another (stream_line.h); where written characters go is the
// Output's (output.h), the fatal report's bytes the ReportWriter's
// (report_writer.h); the drawing on the user's terminal is the Display's
// (display.h); keys come through the Keyboard (keyboard.h). The line editor,
// the endings of a run and the events from outside use it each through an
// interface of its own (clients.h); nobody reaches the parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/clients.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/report_writer.h"
#include "console/screen.h"
#include "host/frame.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "text/text.h"

namespace veldrask::console {

class Console final : public EditorConsole, public EndingConsole, public EventConsole {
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

  // --- Operations of the main flow and the keyboard item ---------------------
  // Those that clear, move or write with the fit rule hide the cursor.
  void clear_screen();
  void set_colors(int foreground, int background);  // error 5 out of range
  void move_cursor(int row, int column) override;   // error 5 out of range
  // A text that does not fit in what is left of the line starts on the next.
  void write_text(std::string_view text);
  void write_line(std::string_view text);
  void advance_to_column(int column);
  // The bytes one by one, without the fit rule: a text that does not fit in
  // the row wraps where it ends (a prompt). The cursor is left as it is.
  void write_wrapping(std::string_view bytes);
  // A line end where written characters go.
  void line_end();
  // Keyboard::poll_key, the cursor hidden.
  text::Text poll_key();
  void present() override;

  // What the screen shows now (its cells, the cursor, its visibility and
  // shape), and the pair of colours as they were set: for tests and dumps.
  const host::Frame& frame() const { return screen_.frame(); }
  Screen::Colors colors() const { return screen_.colors(); }
  // The cursor's column, 1..80 (in the pending wrap too).
  int cursor_column() const { return screen_.column(); }

  // --- EditorConsole ----------------------------------------------------------
  bool key_waiting() override { return keyboard_.key_waiting(); }
  std::optional<PcKey> next_key() override { return keyboard_.next_key(); }
  void user_break() override { keyboard_.user_break(); }
  bool stdin_is_console() const override { return output_.stdin_is_console(); }
  bool stdout_is_console() const override { return output_.stdout_is_console(); }
  int cursor_row() const override { return screen_.row(); }
  int write_column() const override { return screen_.write_column(); }
  void show_cursor(CursorShape shape) override { screen_.set_cursor_visible(true, shape); }
  void hide_cursor() override { screen_.set_cursor_visible(false); }
  void echo_char(std::uint8_t code) override { output_.echo_char(code); }
  bool echo_line_end() override { return output_.echo_line_end(); }
  void ring_bell() override { display_.ring_bell(); }
  void write_to_redirected_stdout(std::string_view bytes) override { output_.write_to_redirected_stdout(bytes); }

  // --- EndingConsole ----------------------------------------------------------
  void write_report(std::string_view bytes) override { report_.write(bytes); }
  void give_back() override { display_.give_back(); }
  void give_back_below_picture() override { display_.give_back_below_picture(); }
  void discard_keys() override { keyboard_.discard_keys(); }
  void wait_for_key() override { keyboard_.next_key(); }

  // --- EventConsole (give_back as above) --------------------------------------
  void handle_resize() override { display_.handle_resize(); }
  void take_over() override { display_.take_over(); }

 private:
  Screen screen_;
  Display display_;
  Output output_;
  ReportWriter report_;
  Keyboard keyboard_;
};

}  // namespace veldrask::console
