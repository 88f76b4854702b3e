// The fatal report's bytes, on the screen or to a redirected standard output.
#include "console/report_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "console/display.h"
#include "console/screen.h"
#include "fakes/fake_streams.h"

namespace veldrask::console {
namespace {

// A ReportWriter over a memory-only screen and scripted standard streams.
struct ReportRig {
  explicit ReportRig(bool stdout_redirected) : streams(false, stdout_redirected) {}

  // Text written on the screen at the cursor, as the console writes it.
  void write_text(const std::string& text) {
    for (const char c : text) screen.write_char(static_cast<std::uint8_t>(c));
  }
  std::string row(int r) const { return row_text_trimmed(screen.frame(), r); }
  std::pair<int, int> cursor() const { return {screen.row(), screen.column()}; }

  host::FakeStreams streams;
  Screen screen;
  Display display{screen, streams, nullptr};
  ReportWriter report{screen, streams, display};
};

TEST(ReportWriter, OnTheScreenAtTheCursorScrollingAtTheBottom) {
  ReportRig rig(false);
  rig.screen.set_cursor(3, 10);
  rig.write_text("typed");
  rig.screen.set_cursor_visible(true);
  rig.report.write("\r\nFile not found\r\n");
  EXPECT_FALSE(rig.screen.frame().cursor_visible);
  EXPECT_EQ(rig.row(3), std::string(9, ' ') + "typed");
  EXPECT_EQ(rig.row(4), "File not found");
  EXPECT_EQ(rig.cursor(), (std::pair{5, 1}));

  // At the bottom a line end scrolls the text area, so that the next line
  // does not overwrite the report; but only when something follows it: the
  // last line end leaves the picture as it is, the cursor below it on row
  // 25.
  rig.write_text("keep");
  rig.screen.set_cursor(24, 1);
  rig.report.write("one\r\ntwo\r\n");
  EXPECT_EQ(rig.row(4), "keep");
  EXPECT_EQ(rig.row(23), "one");
  EXPECT_EQ(rig.row(24), "two");
  EXPECT_EQ(rig.cursor(), (std::pair{25, 1}));
  // Then each line end scrolls one row, as more follows it.
  rig.report.write("\r\n\r\nthree");
  EXPECT_EQ(rig.row(20), "one");
  EXPECT_EQ(rig.row(21), "two");
  EXPECT_EQ(rig.row(22), "");
  EXPECT_EQ(rig.row(23), "");
  EXPECT_EQ(rig.row(24), "three");
  EXPECT_EQ(rig.cursor(), (std::pair{24, 6}));
  // A move of the cursor to row 25 is not the report's: a line end there
  // goes to row 24 and scrolls nothing.
  rig.report.write("\r\n");
  rig.screen.set_cursor(25, 1);
  rig.report.write("\r\n");
  EXPECT_EQ(rig.cursor(), (std::pair{24, 1}));
  EXPECT_EQ(rig.row(24), "three");
  EXPECT_EQ(rig.streams.output(), "");
}

TEST(ReportWriter, ToRedirectedOutputTheCursorStillFollowsTheLineEnds) {
  ReportRig rig(true);
  rig.screen.set_cursor(3, 10);
  rig.report.write("\r\nFile not found in module ");
  rig.report.write("\r");
  rig.report.write("\n");
  EXPECT_EQ(rig.streams.output(), "\r\nFile not found in module \r\n");
  EXPECT_EQ(rig.row(4), "");
  EXPECT_EQ(rig.cursor(), (std::pair{5, 1}));
}

}  // namespace
}  // namespace veldrask::console
