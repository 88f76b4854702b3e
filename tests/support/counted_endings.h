// Run endings that count their calls and end the run as the real ones do,
// by throwing (a RunEnded), so that a test sees which ending a read took.
#pragma once

#include "console/keyboard.h"

namespace veldrask::testing {

struct RunEnded {};

struct CountedEndings final : console::RunEndings {
  void user_break() override {
    ++breaks;
    throw RunEnded{};
  }
  void input_ran_out() override {
    ++input_ends;
    throw RunEnded{};
  }
  void hung_up() override {
    ++hang_ups;
    throw RunEnded{};
  }

  int breaks = 0;
  int input_ends = 0;
  int hang_ups = 0;
};

}  // namespace veldrask::testing
