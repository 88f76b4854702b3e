// A terminal window as a user has it before the program starts: light
// colours of its own, and text in every cell (what the shell left there).
// After the program has drawn, every cell outside the 80 x 25 area must be
// blank in the window's own colours: nothing of the old text stays around
// the picture, and nothing there is in the picture's colours.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/pty_session.h"

namespace veldrask::testing {

inline constexpr int kAreaRows = 25;
inline constexpr int kAreaColumns = 80;
// The window's own colours: black on white.
inline constexpr int kWindowForeground = 0x000000;
inline constexpr int kWindowBackground = 0xFFFFFF;
// What stands in every cell of the window at the start.
inline constexpr char kWindowFill = '.';

// Light colours and kWindowFill in every cell, the cursor back at the top.
inline void prepare_window(Emulator& screen) {
  screen.set_default_colours(kWindowForeground, kWindowBackground);
  std::string fill;
  for (int r = 1; r <= screen.rows(); ++r) {
    fill += "\x1b[" + std::to_string(r) + ";1H" + std::string(static_cast<std::size_t>(screen.columns()), kWindowFill);
  }
  screen.feed(fill + "\x1b[H");
}

// Every cell right of column 80 or below row 25 is blank in the window's
// own colours.
inline void expect_outside_area_blank(const Emulator& screen, const std::string& context) {
  int wrong = 0;
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.columns(); ++c) {
      if (r <= kAreaRows && c <= kAreaColumns) continue;
      const Emulator::Style style = screen.style(r, c);
      const bool blank =
          screen.code_point(r, c) == ' ' && style.foreground == -1 && style.background == -1 && !style.reverse;
      if (!blank && ++wrong <= 5) {
        ADD_FAILURE() << context << ": cell " << r << "," << c << " outside the area shows U+" << std::hex
                      << screen.code_point(r, c) << std::dec << " fg " << style.foreground << " bg "
                      << style.background;
      }
    }
  }
}

}  // namespace veldrask::testing
