// Pastes on a real terminal: a pasted text types its keys, line ends
// included, and nothing of it reaches the shell once the program has ended,
// however the terminal delivers it (in pieces, its end mark late or never
// coming) and wherever it lands (the name prompt, the final key wait).
//
// In a pseudo-terminal the test sends the marks itself, and the program
// runs as a job whose session leader reads, once it has ended, what is
// left for the shell; in tmux, with a shell after the program in the pane,
// tmux pastes (paste-buffer -p marks a paste once the program has asked
// for it) and the shell shows what it got by the commands it ran.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "support/palettes.h"
#include "support/printable.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/tmux_server.h"

namespace veldrask {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using namespace std::chrono_literals;

const std::string kProgram = VELDRASK_BINARY;
const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";
const std::string kPasteOn = "\x1b[?2004h";
const std::string kPasteOff = "\x1b[?2004l";

// The text that, pasted at the name prompt, names the palette, ends the
// final key wait with its first q, and would run a command after the end.
std::string hazardous_text(int qs) {
  return "sunset\r" + std::string(static_cast<std::size_t>(qs), 'q') + "\rtouch RAN-A\r";
}

class PasteOnATerminal : public ::testing::Test {
 protected:
  PasteOnATerminal() : session_({kProgram}, options()) {}

  PtyOptions options() {
    dir_.write("sunset.pal", testing::sample_palette_text());
    PtyOptions o;
    o.cwd = dir_.path();
    o.as_job = true;
    o.leftover_path = dir_.file("left");
    return o;
  }

  bool at_prompt() {
    if (!session_.wait_for_text(3, "(without extention)?")) return false;
    program_ = session_.foreground_group();
    return true;
  }
  bool at_final_wait() {
    return session_.wait_until([this] { return session_.screen().row_text(8).find("Press any key") == 1; });
  }
  bool running() const {
    const char state = testing::process_state(program_);
    return state != '\0' && state != 'Z';
  }
  // The program has read all that was sent, and drawn what it had to, and
  // goes on: when it has nothing but the rest of a paste to wait for, it
  // is still there after a while.
  bool read_everything() {
    return session_.wait_until([this] { return session_.input_queued() == 0; }) && session_.wait_quiet(200ms) &&
           running();
  }

  void expect_converted_and_nothing_left() {
    EXPECT_EQ(session_.exit_code(), 0);
    EXPECT_EQ(dir_.read("SUNSET.BPA"), testing::sample_palette_bytes());
    EXPECT_EQ(testing::printable(dir_.read("left")), "");
    // Marked pastes on while the program had the terminal, off at its end.
    const std::string& out = session_.output();
    ASSERT_NE(out.find(kPasteOn), std::string::npos);
    EXPECT_GT(out.rfind(kPasteOff), out.rfind(kPasteOn));
  }

  testing::TempDir dir_;
  PtySession session_;
  pid_t program_ = -1;
};

// The paste at the prompt names the palette; its first q after the line
// ends the run, while the rest is still coming in pieces, its end mark
// split between the last two: all of it is read and dropped.
TEST_F(PasteOnATerminal, AtThePromptTheRestIsReadToItsEndMarkAndDropped) {
  ASSERT_TRUE(at_prompt());
  session_.send(kPasteStart + "sunset\r" + std::string(1000, 'q'));
  ASSERT_TRUE(read_everything());
  session_.send(std::string(1000, 'q') + "\rtouch RAN-A\r\x1b[20");
  ASSERT_TRUE(read_everything());
  session_.send("1~typed after it\r");
  ASSERT_TRUE(session_.wait_exit());
  expect_converted_and_nothing_left();
}

// The same paste at the final key wait: its s ends the run.
TEST_F(PasteOnATerminal, AtTheFinalKeyWaitTheRestIsReadToItsEndMarkAndDropped) {
  ASSERT_TRUE(at_prompt());
  session_.send("sunset\r");
  ASSERT_TRUE(at_final_wait());
  session_.send(kPasteStart + hazardous_text(1000));
  ASSERT_TRUE(read_everything());
  session_.send(kPasteEnd);
  ASSERT_TRUE(session_.wait_exit());
  expect_converted_and_nothing_left();
}

// An end mark that never comes: the program ends all the same, once it has
// waited two seconds for it.
TEST_F(PasteOnATerminal, AnEndMarkThatNeverComesIsWaitedForTwoSecondsAtMost) {
  ASSERT_TRUE(at_prompt());
  const auto sent = std::chrono::steady_clock::now();
  session_.send(kPasteStart + hazardous_text(1000));
  ASSERT_TRUE(session_.wait_exit(10s));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 1500ms);
  expect_converted_and_nothing_left();
}

// A signal that comes while the program waits for the rest of a paste ends
// the run at once, by that signal.
TEST_F(PasteOnATerminal, ASignalEndsTheWaitForTheRestOfAPaste) {
  ASSERT_TRUE(at_prompt());
  session_.send("sunset\r");
  ASSERT_TRUE(at_final_wait());
  session_.send(kPasteStart + "q");
  ASSERT_TRUE(read_everything());
  const auto sent = std::chrono::steady_clock::now();
  kill(program_, SIGTERM);
  ASSERT_TRUE(session_.wait_exit(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1500ms);
  EXPECT_EQ(session_.exit_code(), 128 + SIGTERM);
  EXPECT_EQ(testing::printable(dir_.read("left")), "");
}

// A marked paste that overflows the line, in pieces each drawn before the
// next comes, rings the bell once.
TEST_F(PasteOnATerminal, AMarkedPasteThatOverflowsTheLineRingsOnce) {
  ASSERT_TRUE(at_prompt());
  session_.send(kPasteStart + std::string(200, 'a'));
  ASSERT_TRUE(session_.wait_for_text(5, "aaaa"));
  session_.send(std::string(200, 'b'));
  ASSERT_TRUE(session_.wait_for_text(6, "bbbb"));
  session_.send(std::string(200, 'c'));
  ASSERT_TRUE(read_everything());
  ASSERT_TRUE(session_.wait_quiet());
  session_.send(std::string(200, 'd') + kPasteEnd);
  ASSERT_TRUE(read_everything());
  ASSERT_TRUE(session_.wait_quiet());
  EXPECT_EQ(session_.screen().bells(), 1);
  session_.send("\x03");
  ASSERT_TRUE(session_.press_keys_until_exit());
}

// --- A shell in the pane ------------------------------------------------------

// The program in a tmux pane, a shell after it: when the program has ended,
// the shell runs what is left of the paste, then the test's own command.
class PasteInTmux {
 public:
  explicit PasteInTmux(const testing::TempDir& dir)
      : dir_(dir),
        server_(
            "run", 80, 25,
            "cd '" + dir.path() + "' && export TERM=tmux-256color && '" + kProgram + "'; echo $? > status; exec sh") {}

  bool started() const { return server_.started(); }
  bool wait_for(const std::string& text) const {
    return testing::eventually([&] { return server_.capture().find(text) != std::string::npos; });
  }
  // The prompt up, keys read one by one.
  bool at_prompt() const {
    return wait_for("(without extention)?") && testing::eventually([this] { return !server_.pane_echoes(); });
  }
  // tmux pastes `text` as the terminal does, marked when asked.
  void paste(const std::string& text) const {
    dir_.write("paste", text);
    server_.run({"load-buffer", dir_.file("paste")});
    server_.run({"paste-buffer", "-p", "-d", "-t", "run"});
  }
  // Once the program has ended: the shell has run everything typed before
  // the test's own command.
  bool shell_done() const {
    if (!testing::eventually([this] { return dir_.exists("status"); })) return false;
    server_.send_keys({"touch DONE", "Enter"});
    return testing::eventually([this] { return dir_.exists("DONE"); });
  }
  void send_keys(const std::vector<std::string>& keys) const { server_.send_keys(keys); }

 private:
  const testing::TempDir& dir_;
  testing::TmuxServer server_;
};

// A paste at the prompt, and one at the final key wait: the program takes
// all of it, and the shell after it runs none of it.
TEST(PasteInTmux, NothingOfAPasteReachesTheShell) {
  if (!testing::TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> keys_first;  // typed at the prompt before the paste
    std::string awaited;                  // on the screen before the paste
  };
  const Case cases[] = {
      {"at the prompt", {}, "(without extention)?"},
      {"at the final key wait", {"sunset", "Enter"}, "Press any key to exit..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    dir.write("sunset.pal", testing::sample_palette_text());
    PasteInTmux tmux(dir);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.at_prompt());
    if (!c.keys_first.empty()) tmux.send_keys(c.keys_first);
    ASSERT_TRUE(tmux.wait_for(c.awaited));
    tmux.paste(hazardous_text(99000));
    ASSERT_TRUE(tmux.shell_done());
    EXPECT_FALSE(dir.exists("RAN-A"));
    EXPECT_EQ(dir.read("status"), "0\n");
    EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes());
  }
}

}  // namespace
}  // namespace veldrask
