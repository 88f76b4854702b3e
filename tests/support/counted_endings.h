// Run endings that only count their calls and return, so that a test sees
// what a read does after it asked to end the run.
#pragma once

#include "console/keyboard.h"

namespace veldrask::testing {

struct CountedEndings final : console::RunEndings {
  void user_break() override { ++breaks; }
  void input_ran_out() override { ++input_ends; }
  void hung_up() override { ++hang_ups; }

  int breaks = 0;
  int input_ends = 0;
  int hang_ups = 0;
};

}  // namespace veldrask::testing
