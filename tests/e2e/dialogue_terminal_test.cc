// The whole dialogue in a pseudo-terminal read by a real terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/dialogue.h"
#include "support/palettes.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

using testing::process_state;
using testing::PtyOptions;
using testing::PtySession;
using namespace std::chrono_literals;

const std::string kProgram = VELDRASK_BINARY;
using testing::kPromptRow;

// Whether marked pastes are off again, as far as the program turned them on.
bool pastes_unmarked(const PtySession& session) {
  const std::string& out = session.output();
  const std::size_t on = out.rfind("\x1b[?2004h");
  return on == std::string::npos || out.find("\x1b[?2004l", on) != std::string::npos;
}

// The terminal left as the program found it: the same modes, a visible
// cursor, the main screen, pastes unmarked.
void expect_terminal_restored(PtySession& session) {
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
  EXPECT_TRUE(session.screen().cursor().visible);
  EXPECT_FALSE(session.screen().alternate_screen());
  EXPECT_TRUE(pastes_unmarked(session));
}

class DialogueTest : public ::testing::TestWithParam<const char*> {
 protected:
  PtyOptions options(int rows = 25) const {
    PtyOptions o;
    o.rows = rows;
    o.term = GetParam();
    o.cwd = dir_.path();
    return o;
  }
  testing::TempDir dir_;
};

TEST_P(DialogueTest, SuccessScreen) {
  dir_.write("sunset.pal", testing::sample_palette_text());
  PtySession session({kProgram}, options());
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send_text("sunset");
  session.send(std::string("\r"));
  ASSERT_TRUE(session.wait_for_text(8, "Press any key"));
  ASSERT_TRUE(session.wait_quiet());
  const testing::Emulator& screen = session.screen();
  EXPECT_EQ(screen.row_text(1), std::string(35, ' ') + "VELDRASK");
  EXPECT_EQ(screen.row_text(2), "");
  EXPECT_EQ(screen.row_text(3), kPromptRow + "sunset");
  EXPECT_EQ(screen.row_text(4), "");
  EXPECT_EQ(screen.row_text(5), testing::done_row("SUNSET.BPA"));
  EXPECT_EQ(screen.row_text(6), testing::kRenameRow);
  EXPECT_EQ(screen.row_text(7), "");
  EXPECT_EQ(screen.row_text(8), testing::kExitRow);
  EXPECT_EQ(screen.row_text(9), "");
  // Row 1 is yellow on red over all 80 cells (bright yellow is palette
  // colour 11 on 16-colour terminals, yellow plus bold on 8-colour ones).
  for (int column = 1; column <= 80; ++column) {
    const auto style = screen.style(1, column);
    EXPECT_EQ(style.background, 1) << "column " << column;
    EXPECT_TRUE(style.foreground == 11 || (style.foreground == 3 && style.bold)) << "column " << column;
  }
  EXPECT_EQ(screen.style(3, 2).background, screen.style(25, 1).background);
  EXPECT_FALSE(screen.cursor().visible);  // hidden while waiting for the key

  session.send("x");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(dir_.read("SUNSET.BPA").size(), 770u);
  // The dialogue stays on the screen, the cursor below it.
  EXPECT_EQ(session.screen().row_text(5), testing::done_row("SUNSET.BPA"));
  EXPECT_EQ(session.screen().cursor().row, 9);
  EXPECT_EQ(session.screen().cursor().column, 1);
  expect_terminal_restored(session);
}

TEST_P(DialogueTest, MissingPaletteWaitsForAKey) {
  PtySession session({kProgram}, options());
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("nothere\r");
  ASSERT_TRUE(session.wait_for_text(7, "Hit any key to return to system"));
  EXPECT_EQ(session.screen().row_text(4), "");
  EXPECT_EQ(session.screen().row_text(5), "File not found in module JASC     at address 0F3A:00C2");
  EXPECT_EQ(session.screen().row_text(6), "");
  EXPECT_FALSE(session.exited());
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 53);
  expect_terminal_restored(session);
}

TEST_P(DialogueTest, RejectedHeaderEndsAtOnce) {
  dir_.write("bad.pal", "JASC-PAL\r\n0100\r\n16\r\n");
  PtySession session({kProgram}, options());
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("bad\r");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 1);
  EXPECT_EQ(session.screen().row_text(4), "ERROR! Incorrect number of colors.");
  EXPECT_EQ(session.screen().row_text(5), "");
  EXPECT_FALSE(dir_.exists("BAD.BPA"));
  expect_terminal_restored(session);
}

TEST_P(DialogueTest, BreakEndsTheInputRow) {
  PtySession session({kProgram}, options());
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("abc\x03");
  ASSERT_TRUE(session.wait_for_text(4, "Hit any key to return to system"));
  EXPECT_EQ(session.screen().row_text(3), kPromptRow + "abc*Break*");
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 130);
  expect_terminal_restored(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DialogueTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "xterm", "linux"));

class EndingTest : public ::testing::Test {
 protected:
  PtyOptions options() const {
    PtyOptions o;
    o.cwd = dir_.path();
    return o;
  }
  testing::TempDir dir_;
};

// A signal that ends the run ends it by that signal, with the terminal as
// the program found it: at the final key (the palette converted), while the
// name is typed (the screen kept), or a crash at the prompt.
TEST_F(EndingTest, SignalsEndTheRunWithTheTerminalRestored) {
  struct Case {
    const char* name;
    std::string typed;
    int row;  // where `shown` is awaited before the signal
    std::string shown;
    std::vector<int> signals;
    bool converted;    // the palette was written before the signal
    std::string row3;  // the prompt's row after the end, when it is checked
  };
  const std::vector<Case> cases = {
      {"at the final key", "sunset\r", 8, "Press any key", {SIGTERM, SIGHUP, SIGQUIT, SIGINT}, true, ""},
      {"while the name is typed", "half", 3, "? half", {SIGTERM}, false, kPromptRow + "half"},
      {"a crash at the prompt", "", 3, "extention)?", {SIGSEGV, SIGABRT, SIGBUS}, false, ""},
  };
  dir_.write("sunset.pal", testing::sample_palette_text());
  for (const Case& c : cases) {
    for (const int signal_number : c.signals) {
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal_number));
      PtySession session({kProgram}, options());
      ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
      if (!c.typed.empty()) session.send(c.typed);
      ASSERT_TRUE(session.wait_for_text(c.row, c.shown));
      kill(session.pid(), signal_number);
      ASSERT_TRUE(session.wait_exit());
      EXPECT_EQ(session.exit_code(), 128 + signal_number);
      if (c.converted) {
        EXPECT_EQ(dir_.read("SUNSET.BPA").size(), 770u);
      }
      if (!c.row3.empty()) {
        EXPECT_EQ(session.screen().row_text(3), c.row3);
      }
      expect_terminal_restored(session);
    }
  }
}

// The program as a shell's job: a stop request stops it.
TEST_F(EndingTest, StopAndContinue) {
  PtyOptions o = options();
  o.as_job = true;
  PtySession session({kProgram}, o);
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("ab");
  ASSERT_TRUE(session.wait_for_text(3, "? ab"));
  const pid_t job = session.foreground_group();
  ASSERT_NE(job, session.pid());
  kill(job, SIGTSTP);
  // Stopped with the user's modes back. The continue is sent once the
  // process has stopped, as a shell's job control sends it.
  ASSERT_TRUE(session.wait_until([&] { return testing::same_modes(session.modes(), session.initial_modes()); }));
  ASSERT_TRUE(session.wait_until([&] { return process_state(job) == 'T'; }));
  ASSERT_NE(session.output().find("\x1b[?2004h"), std::string::npos);
  EXPECT_TRUE(session.wait_until([&] { return pastes_unmarked(session); }));
  kill(job, SIGCONT);
  ASSERT_TRUE(session.wait_until([&] { return !testing::same_modes(session.modes(), session.initial_modes()); }));
  session.send("c\x03");
  ASSERT_TRUE(session.wait_for_text(3, "abc*Break*"));
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 130);
  expect_terminal_restored(session);
}

TEST_F(EndingTest, ShortTerminalShowsTheTopRows) {
  dir_.write("sunset.pal", testing::sample_palette_text());
  PtyOptions o = options();
  o.rows = 24;
  PtySession session({kProgram}, o);
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("sunset\r");
  ASSERT_TRUE(session.wait_for_text(8, "Press any key"));
  EXPECT_EQ(session.screen().row_text(1), std::string(35, ' ') + "VELDRASK");
  EXPECT_EQ(session.screen().row_text(5), testing::done_row("SUNSET.BPA"));
  session.send("x");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 0);
  expect_terminal_restored(session);
}

TEST_F(EndingTest, ResizeRedrawsTheScreen) {
  PtySession session({kProgram}, options());
  ASSERT_TRUE(session.wait_for_text(3, "extention)?"));
  session.send("abc");
  ASSERT_TRUE(session.wait_for_text(3, "? abc"));
  session.resize(30, 100);
  ASSERT_TRUE(session.wait_quiet());
  session.resize(25, 80);
  ASSERT_TRUE(session.wait_for_text(3, kPromptRow + "abc"));
  ASSERT_TRUE(session.wait_for_text(1, "VELDRASK"));
  session.send("\x03");
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 130);
}

TEST_F(EndingTest, StandardOutputRedirectedShowsOnlyTheEcho) {
  dir_.write("sunset.pal", testing::sample_palette_text());
  PtyOptions o = options();
  o.stdout_path = dir_.file("log");
  PtySession session({kProgram}, o);
  // The prompt goes to the log; keys are typed only once it is there and
  // the terminal no longer echoes, or the terminal's own echo and the
  // program's change of modes could take them first.
  ASSERT_TRUE(session.wait_until([&] {
    return dir_.exists("log") && dir_.read("log").find("extention)?") != std::string::npos &&
           (session.modes().c_lflag & ECHO) == 0;
  }));
  session.send("sunset");
  ASSERT_TRUE(session.wait_for_text(1, "sunset"));
  session.send("\r");
  // The final "Press any key" poll reads its key from the terminal; a key
  // typed with the Enter could be read with the line.
  ASSERT_TRUE(
      session.wait_until([&] { return dir_.read("log").find("Press any key to exit...") != std::string::npos; }));
  session.send("x");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(session.screen().row_text(1), "sunset");
  EXPECT_EQ(session.screen().row_text(2), "");
  const std::string log = dir_.read("log");
  EXPECT_NE(log.find(kPromptRow + "sunset\r\n\r\n" + testing::done_row("SUNSET.BPA") + "\r\n"), std::string::npos)
      << log;
  expect_terminal_restored(session);
}

}  // namespace
}  // namespace veldrask
