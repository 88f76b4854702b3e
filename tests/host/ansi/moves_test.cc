// The cheapest cursor moves, with the built-in xterm-like strings.
#include "host/ansi/moves.h"

#include <gtest/gtest.h>

#include "host/posix/terminfo.h"
#include "support/printable.h"

namespace veldrask::host::ansi {
namespace {

using veldrask::testing::printable;

TEST(Moves, TheFewestBytesBetweenTwoCells) {
  Capabilities caps = builtin_capabilities();
  // As in many entries: a line feed moves down.
  caps.cud1 = "\n";
  const Moves moves(caps, posix::terminfo_parameters);
  struct Case {
    int from_row, from_column, row, column;
    std::string bytes;
  };
  const Case cases[] = {
      {3, 10, 3, 11, "\x1b[C"},        // one right
      {3, 10, 3, 9, "\b"},             // one left
      {3, 10, 3, 40, "\x1b[30C"},      // further right
      {3, 10, 3, 1, "\r"},             // column 1
      {3, 10, 4, 1, "\r\n"},           // column 1 of the next row
      {3, 10, 4, 10, "\x1b[1B"},       // down, but not by the line feed
      {3, 10, 2, 10, "\x1b[A"},        // up
      {3, 10, 9, 10, "\x1b[6B"},       // further down
      {3, 10, 20, 70, "\x1b[20;70H"},  // both ways, where cup is shorter
      {3, 10, 1, 1, "\x1b[2A\r"},      // up and back, shorter than cup
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(moves.between(c.from_row, c.from_column, c.row, c.column, 25)), printable(c.bytes))
        << c.from_row << "," << c.from_column << " to " << c.row << "," << c.column;
  }
  // The line feed of CR LF would scroll below the terminal's last row.
  EXPECT_EQ(printable(moves.between(24, 5, 25, 1, 24)), printable("\x1b[1B\r"));
  EXPECT_EQ(printable(moves.to(7, 12)), printable("\x1b[7;12H"));
}

}  // namespace
}  // namespace veldrask::host::ansi
