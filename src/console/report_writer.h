// The bytes of the fatal report: to a redirected standard output as they
// are, otherwise on the screen by its own rules for them
// (Screen::write_report); the screen's last line end leaves the picture
// where it is, the cursor below it.
#pragma once

#include <string_view>

#include "console/display.h"
#include "console/screen.h"
#include "host/streams.h"

namespace veldrask::console {

class ReportWriter {
 public:
  ReportWriter(Screen& screen, host::Streams& streams, Display& display)
      : screen_(screen), streams_(streams), display_(display) {}

  // The cursor hidden, then the bytes written. Before they go to a
  // redirected standard output, the screen is drawn as it stands.
  void write(std::string_view bytes);

 private:
  Screen& screen_;
  host::Streams& streams_;
  Display& display_;
};

}  // namespace veldrask::console
