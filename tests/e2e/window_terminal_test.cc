// The program in the terminals people have: windows of every size with
// colours of their own, direct colour, standard output piped to the same
// terminal, keypads left in application mode, mouse reports, slow links.
// Through libvterm in a pseudo-terminal, and through tmux where what is
// checked is what tmux records of its pane (RGB colours, a pipe into the
// pane).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/dialogue.h"
#include "support/palettes.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/tmux_server.h"
#include "support/window.h"

namespace veldrask {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using namespace std::chrono_literals;

const std::string kProgram = VELDRASK_BINARY;
using testing::kPromptRow;

// Row 1 yellow on red exactly over the area's columns of the window.
void expect_title_bar(const testing::Emulator& screen, const std::string& context) {
  for (int c = 1; c <= std::min(screen.columns(), 80); ++c) {
    const testing::Emulator::Style style = screen.style(1, c);
    EXPECT_EQ(style.background, 1) << context << " column " << c;
    EXPECT_EQ(style.foreground, 11) << context << " column " << c;
  }
}

// --- Windows of every size -------------------------------------------------------

// The whole dialogue on a window with light colours and text of its own:
// the area is drawn on, the rest of the window is blank in its own colours
// from the start on, during the run and after it.
TEST(ProgramWindow, OnlyTheAreaIsDrawnOnWindowsOfEverySize) {
  struct Size {
    int rows, columns;
  };
  for (const Size size : {Size{24, 80}, Size{25, 80}, Size{40, 120}, Size{20, 60}}) {
    const std::string context = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    testing::TempDir dir;
    dir.write("sunset.pal", testing::sample_palette_text());
    PtyOptions options;
    options.rows = size.rows;
    options.columns = size.columns;
    options.cwd = dir.path();
    PtySession session({kProgram}, options);
    // Before any of the program's output is read.
    testing::prepare_window(session.screen());
    ASSERT_TRUE(session.wait_for_text(3, "extention)?")) << context;
    ASSERT_TRUE(session.wait_quiet()) << context;
    testing::expect_outside_area_blank(session.screen(), context + ", at the prompt");
    expect_title_bar(session.screen(), context);
    session.send("sunset\r");
    ASSERT_TRUE(session.wait_for_text(8, "Press any key to exit")) << context;
    ASSERT_TRUE(session.wait_quiet()) << context;
    EXPECT_EQ(session.screen().row_text(5).substr(0, 26), testing::done_row("SUNSET.BPA")) << context;
    testing::expect_outside_area_blank(session.screen(), context + ", at the final key");
    session.send("q");
    ASSERT_TRUE(session.wait_exit()) << context;
    EXPECT_EQ(session.exit_code(), 0) << context;
    testing::expect_outside_area_blank(session.screen(), context + ", after the end");
    expect_title_bar(session.screen(), context + ", after the end");
    EXPECT_EQ(session.screen().cursor().row, 9) << context;
  }
}

// --- Through tmux ----------------------------------------------------------------

// A tmux server of its own (support/tmux_server.h) with one window running a
// shell command under the terminal type `term` (tmux sets its own in the
// pane: the command sets it again). The window is first filled with dots in
// its own colours, as if a shell had left them there. The command's exit
// status is kept in a file, as the pane stays open after it.
class Tmux {
 public:
  Tmux(const std::string& term, int rows, int columns, const std::string& dir, const std::string& command)
      : server_("run", columns, rows,
                "cd '" + dir + "' && i=0; while [ $i -lt " + std::to_string(rows) + " ]; do printf %" +
                    std::to_string(columns) + "s '' | tr ' ' .; i=$((i+1)); done; printf '\\033[H'; export TERM=" +
                    term + "; " + command + "; echo $? > '" + dir + "/status'; exec sleep 600") {}

  static bool available() { return testing::TmuxServer::available(); }

  // The pane's text; with `escapes`, its colours as SGR sequences too.
  std::string capture(bool escapes = false) const { return server_.capture(escapes); }
  // Keys as tmux names them, separated by blanks.
  void send_keys(const std::string& keys) const {
    std::vector<std::string> names;
    std::istringstream words(keys);
    for (std::string name; words >> name;) names.push_back(name);
    server_.send_keys(names);
  }
  // Captures until `found` holds or the deadline has passed.
  bool wait_until(const std::function<bool(const std::string&)>& found, bool escapes = false) const {
    return testing::eventually([&] { return found(capture(escapes)); });
  }
  bool wait_for(const std::string& text, bool escapes = false) const {
    return wait_until([&text](const std::string& pane) { return pane.find(text) != std::string::npos; }, escapes);
  }
  // The prompt on the screen, and the terminal's echo off: keys typed from
  // then on reach the program.
  bool wait_for_prompt() const {
    return server_.started() && wait_for("(without extention)?") &&
           testing::eventually([this] { return !server_.pane_echoes(); });
  }

 private:
  testing::TmuxServer server_;
};

// The first line of the pane.
std::string first_line(const std::string& pane) { return pane.substr(0, pane.find('\n')); }

TEST(ProgramInTmux, DirectColourTitleIsThePcPaletteAsRgb) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  Tmux tmux("xterm-direct", 25, 80, dir.path(), kProgram);
  ASSERT_TRUE(tmux.wait_for_prompt());
  // Yellow FFFF55 on red AA0000, and the rest light grey AAAAAA on black.
  ASSERT_TRUE(
      tmux.wait_until([](const std::string& pane) { return pane.find("VELDRASK") != std::string::npos; }, true));
  const std::string pane = tmux.capture(true);
  const std::string title = first_line(pane);
  EXPECT_NE(title.find("38;2;255;255;85"), std::string::npos) << title;
  EXPECT_NE(title.find("48;2;170;0;0"), std::string::npos) << title;
  EXPECT_NE(pane.find("38;2;170;170;170"), std::string::npos) << pane;
  tmux.send_keys("C-c");
}

TEST(ProgramInTmux, LargerWindowIsBlankOutsideTheArea) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  Tmux tmux("tmux-256color", 40, 120, dir.path(), kProgram);
  ASSERT_TRUE(tmux.wait_for_prompt());
  // Row 1: the red bar over columns 1 to 80 and nothing after it.
  const std::string title = first_line(tmux.capture(true));
  EXPECT_EQ(title.find("\x1b[41m"), 0u) << title;
  EXPECT_EQ(title.find("\x1b[41m", 1), std::string::npos) << title;
  // No row keeps the dots the shell left: rows 1 to 25 end at column 80,
  // rows 26 to 40 are empty.
  const std::string pane = tmux.capture();
  std::size_t start = 0;
  for (int row = 1; row <= 40; ++row) {
    const std::size_t end = pane.find('\n', start);
    const std::string line = pane.substr(start, end - start);
    EXPECT_LE(line.size(), row <= 25 ? 80u : 0u) << "row " << row << ": " << line;
    EXPECT_EQ(line.find('.'), std::string::npos) << "row " << row << ": " << line;
    start = end + 1;
  }
  tmux.send_keys("C-c");
}

// With standard output piped to the same terminal, the start-up clear comes
// first: the prompt that goes through the pipe stays to be seen while the
// name is typed.
TEST(ProgramInTmux, PipedStandardOutputKeepsThePromptWhileTheNameIsTyped) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  Tmux tmux("tmux-256color", 25, 80, dir.path(), kProgram + " | cat");
  ASSERT_TRUE(tmux.wait_for_prompt());
  tmux.send_keys("sun");
  ASSERT_TRUE(tmux.wait_for("sun"));
  std::string pane = tmux.capture();
  EXPECT_NE(pane.find(kPromptRow), std::string::npos) << pane;
  EXPECT_NE(pane.find("VELDRASK"), std::string::npos) << pane;
  tmux.send_keys("set Enter");
  ASSERT_TRUE(tmux.wait_for("Press any key to exit..."));
  pane = tmux.capture();
  EXPECT_NE(pane.find(testing::done_row("SUNSET.BPA")), std::string::npos) << pane;
  EXPECT_NE(pane.find(kPromptRow), std::string::npos) << pane;
  tmux.send_keys("q");
  ASSERT_TRUE(tmux.wait_until([&dir](const std::string&) { return dir.exists("status"); }));
  EXPECT_TRUE(dir.exists("SUNSET.BPA"));
}

// --- Keys ---------------------------------------------------------------------------

// A keypad left in application mode by another program, and a mouse report
// left switched on: the digits type, the keypad Enter accepts the line, the
// reports type nothing.
TEST(ProgramKeys, KeypadEnterAcceptsTheLineAndMouseReportsTypeNothing) {
  testing::TempDir dir;
  PtyOptions options;
  options.cwd = dir.path();
  PtySession session({kProgram}, options);
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("ab");
  session.send("\x1b[M !!");      // X10
  session.send("\x1b[<0;12;3M");  // SGR, pressed and released
  session.send("\x1b[<0;12;3m");
  session.send("\x1b[32;12;3M");       // urxvt
  session.send("\x1bOq\x1bOr\x1bOm");  // keypad 1, 2 and -
  session.send("\x1bOM");              // keypad Enter
  ASSERT_TRUE(session.wait_for_text(5, "File not found"));
  EXPECT_EQ(session.screen().row_text(3), kPromptRow + "ab12-");
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 53);
}

// ESCDELAY, as curses programs honour it: on a slow link the bytes of a
// cursor key arrive far apart and still make the key (Left, then X over
// the c), where a lone Esc would have erased the line.
TEST(ProgramKeys, EscDelayFromTheEnvironment) {
  testing::TempDir dir;
  PtyOptions options;
  options.cwd = dir.path();
  options.env = {{"ESCDELAY", "1500"}};
  PtySession session({kProgram}, options);
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("abc");
  ASSERT_TRUE(session.wait_for_text(3, "? abc"));
  session.send("\x1b");
  std::this_thread::sleep_for(300ms);  // the gap on the link, not a wait for the program
  session.send("[D");
  session.send("X\r");
  ASSERT_TRUE(session.wait_for_text(5, "File not found"));
  EXPECT_EQ(session.screen().row_text(3), kPromptRow + "abX");
  ASSERT_TRUE(session.press_keys_until_exit());
}

// --- The end ----------------------------------------------------------------------

// Six refused answers move the dialogue down until the report of the
// missing file ends on row 24: the key that ends the run leaves the picture
// where it is, the cursor below it.
TEST(ProgramEnding, ReportAtTheBottomRowStaysWhereItIs) {
  testing::TempDir dir;
  PtyOptions options;
  options.cwd = dir.path();
  PtySession session({kProgram}, options);
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  for (int i = 0; i < 6; ++i) session.send("a,b\r");
  session.send("nofile\r");
  ASSERT_TRUE(session.wait_for_text(24, "Hit any key to return to system"));
  ASSERT_TRUE(session.wait_quiet());
  const std::string report_row = session.screen().row_text(22);
  EXPECT_EQ(report_row, "File not found in module JASC     at address 0F3A:00C2");
  EXPECT_EQ(session.screen().row_text(20), kPromptRow + "nofile");
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 53);
  EXPECT_EQ(session.screen().row_text(24), "Hit any key to return to system");
  EXPECT_EQ(session.screen().row_text(22), report_row);
  EXPECT_EQ(session.screen().row_text(20), kPromptRow + "nofile");
  EXPECT_EQ(session.screen().cursor().row, 25);
  EXPECT_EQ(session.screen().cursor().column, 1);
}

}  // namespace
}  // namespace veldrask
