// The built-in parameter engine, which stands in when the terminfo library
// cannot be loaded, gives what the library's engine gives for every
// built-in string.
#include <gtest/gtest.h>

#include "support/printable.h"

#include <string>
#include <utility>

#include "host/ansi/capabilities.h"
#include "host/posix/terminfo.h"

namespace veldrask::host::posix {
namespace {

using veldrask::testing::printable;

TEST(BuiltinParameters, AgreeWithTerminfoOnEveryBuiltinString) {
  const ansi::Capabilities caps = ansi::builtin_capabilities();
  // The table points into caps, so caps has to outlive it.
  const std::pair<const char*, const std::string*> strings[] = {
      {"cup", &caps.cup}, {"cuu", &caps.cuu}, {"cud", &caps.cud}, {"cuf", &caps.cuf},     {"cub", &caps.cub},
      {"hpa", &caps.hpa}, {"vpa", &caps.vpa}, {"ech", &caps.ech}, {"setaf", &caps.setaf}, {"setab", &caps.setab},
  };
  // Zero and one to three digits; the numbers differ in every pair but the first, so swapped
  // parameters would show.
  const std::pair<int, int> values[] = {{0, 0}, {1, 2}, {7, 0}, {24, 79}, {99, 100}, {255, 1}};
  for (const auto& [name, text] : strings) {
    // An empty string could let both engines agree on nothing.
    ASSERT_FALSE(text->empty()) << name;
    for (const auto& [first, second] : values) {
      EXPECT_EQ(printable(ansi::builtin_parameters(*text, first, second)),
                printable(terminfo_parameters(*text, first, second)))
          << name << " " << first << "," << second;
    }
  }
  // Checked without the library: cup counts from zero but the terminal from one, so 4, 9 goes out
  // as 5;10, row first.
  EXPECT_EQ(printable(ansi::builtin_parameters(caps.cup, 4, 9)), printable("\x1b[5;10H"));
}

TEST(BuiltinParameters, GiveNothingForAMarkTheyDoNotKnow) {
  // The whole result is empty, even the plain text before the mark. The last text breaks off right
  // after its percent sign.
  for (const char* text : {"\x1b[%p1%{8}%+%dm", "\x1b[%p1%c", "\x1b[%d", "\x1b[%p3%d", "\x1b[%"}) {
    EXPECT_EQ(ansi::builtin_parameters(text, 1, 2), "") << printable(text);
  }
  // A doubled percent sign gives one, and the second parameter works without the first.
  EXPECT_EQ(printable(ansi::builtin_parameters("100%% %p2%d", 1, 2)), printable("100% 2"));
}

}  // namespace
}  // namespace veldrask::host::posix
