// The program started in a session of its own from a shell in a terminal
// (`setsid -w veldrask > log`): standard input is a terminal, but not its
// controlling one, and /dev/tty cannot be opened. Keys are read from that
// terminal in raw mode all the same, so Enter ends the line. tmux is the
// terminal here, its pane's shell the user's.
#include <gtest/gtest.h>

#include <string>

#include "support/palettes.h"
#include "support/temp_dir.h"
#include "support/tmux_server.h"

namespace veldrask {
namespace {

using testing::eventually;

const std::string kProgram = VELDRASK_BINARY;

TEST(SessionOfItsOwn, KeysComeFromStandardInputInRawMode) {
  if (!testing::TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  // The shell records its terminal's modes around the run and its exit
  // status, then stays, so that the pane does not close.
  const std::string script = "cd '" + dir.path() + "' && stty -g > before && setsid -w '" + kProgram +
                             "' > log; echo $? > status; stty -g > after; exec sleep 600";
  testing::TmuxServer tmux("run", 80, 25, script, {"TERM=xterm-256color"});
  ASSERT_TRUE(tmux.started());

  auto log = [&] { return dir.exists("log") ? dir.read("log") : std::string(); };
  ASSERT_TRUE(eventually([&] { return log().find("(without extention)? ") != std::string::npos; })) << log();
  // The program reads the terminal once it has turned its echo off.
  ASSERT_TRUE(eventually([&] { return !tmux.pane_echoes(); }));
  tmux.send_keys({"sunset", "Enter"});
  // The line is accepted: the report lines follow, then the final key wait
  // reads its key from the terminal.
  ASSERT_TRUE(eventually([&] { return log().find("Press any key to exit...") != std::string::npos; })) << log();
  EXPECT_NE(log().find("? sunset\r\n\r\n Done, Saved as SUNSET.BPA\r\n"), std::string::npos) << log();
  // The pane shows the echo of the typed name, nothing of the prompt.
  EXPECT_EQ(tmux.run({"capture-pane", "-p", "-t", "run", "-E", "0"}), "sunset\n");
  tmux.send_keys({"x"});
  ASSERT_TRUE(eventually([&] { return dir.exists("after") && !dir.read("after").empty(); }));
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes());
  EXPECT_EQ(dir.read("after"), dir.read("before"));
}

}  // namespace
}  // namespace veldrask
