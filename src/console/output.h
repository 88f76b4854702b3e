// Where written characters go: to standard output when it is redirected, on
// the screen otherwise; and the echo of a typed line, which is always the
// screen's.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/display.h"
#include "console/screen.h"
#include "host/streams.h"

namespace veldrask::console {

class Output {
 public:
  Output(Screen& screen, host::Streams& streams, Display& display)
      : screen_(screen), streams_(streams), display_(display) {}

  bool stdin_is_console() const { return !streams_.stdin_redirected(); }
  bool stdout_is_console() const { return !streams_.stdout_redirected(); }

  // A character or a line end: to standard output when it is redirected, on
  // the screen otherwise. On the screen the bell (7) rings instead of being
  // put.
  void put_char(std::uint8_t code);
  void line_end();
  // The column the next character written goes to, wherever it goes.
  int column() const;

  // The same on the screen only, whatever standard output is: the echo of a
  // typed line. The line end says whether the text area scrolled.
  void echo_char(std::uint8_t code);
  bool echo_line_end();

  // Bytes to standard output when it is redirected (the accepted line);
  // nothing otherwise. The screen is drawn as it stands first.
  void write_to_redirected_stdout(std::string_view bytes);

 private:
  void stream_char(std::uint8_t code);

  Screen& screen_;
  host::Streams& streams_;
  Display& display_;
  int stream_column_ = 1;  // where a redirected standard output's line stands
};

// The bytes of the fatal report, written outside the model's own
// operations: after each line end (13 10) the cursor goes to column 1 of the
// next row, row 24 at most. On the screen a line end on row 24 scrolls the
// text area once more is written after it; until then the cursor stands on
// row 25, below the picture, which the end of the program leaves where it
// is. To a redirected standard output the bytes go as they are, and the
// screen's cursor only follows their line ends.
class ReportWriter {
 public:
  ReportWriter(Screen& screen, host::Streams& streams, Display& display)
      : screen_(screen), streams_(streams), display_(display) {}

  void write(std::string_view bytes);

 private:
  Screen& screen_;
  host::Streams& streams_;
  Display& display_;
  bool after_cr_ = false;  // the last byte written was 13
};

}  // namespace veldrask::console
