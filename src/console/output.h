// Where written characters go: to standard output when it is redirected (by
// the StreamLine's rules), on the screen otherwise (by the Screen's); and the
// echo of a typed line, which is always the screen's.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/display.h"
#include "console/screen.h"
#include "console/stream_line.h"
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
  // A character to the redirected standard output, by its rules.
  void stream_char(std::uint8_t code);

  Screen& screen_;
  host::Streams& streams_;
  Display& display_;
  StreamLine stream_;  // where a redirected standard output's line stands
};

}  // namespace veldrask::console
