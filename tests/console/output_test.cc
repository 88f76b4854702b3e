// Where written characters go, and the echo of a typed line.
#include "console/output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/display.h"
#include "console/screen.h"
#include "fakes/fake_streams.h"

namespace veldrask::console {
namespace {

// An Output over a memory-only screen and scripted standard streams.
struct OutputRig {
  OutputRig(bool stdin_redirected, bool stdout_redirected) : streams(stdin_redirected, stdout_redirected) {}

  host::FakeStreams streams;
  Screen screen;
  Display display{screen, streams, nullptr};
  Output output{screen, streams, display};
};

// With standard output redirected, the echo stays on the screen and the
// accepted line goes to standard output.
TEST(Output, EditorEchoStaysOnTheScreen) {
  OutputRig rig(false, true);
  rig.screen.set_cursor(3, 45);
  rig.output.echo_char('s');
  rig.output.echo_char(1);
  rig.output.echo_line_end();
  EXPECT_EQ(rig.streams.output(), "");
  EXPECT_EQ(row_text(rig.screen.frame(), 3).substr(44, 2), "s\x01");
  EXPECT_EQ(rig.screen.row(), 4);
  EXPECT_EQ(rig.screen.column(), 1);
  rig.output.write_to_redirected_stdout("sunset");
  EXPECT_EQ(rig.streams.output(), "sunset");
}

TEST(Output, AcceptedLineIsWrittenOnlyWhenRedirected) {
  OutputRig rig(false, false);
  rig.output.write_to_redirected_stdout("sunset");
  EXPECT_EQ(rig.streams.output(), "");
  EXPECT_TRUE(rig.output.stdout_is_console());
  EXPECT_TRUE(rig.output.stdin_is_console());
  OutputRig keys_redirected(true, false);
  EXPECT_FALSE(keys_redirected.output.stdin_is_console());
  EXPECT_TRUE(keys_redirected.output.stdout_is_console());
}

}  // namespace
}  // namespace veldrask::console
