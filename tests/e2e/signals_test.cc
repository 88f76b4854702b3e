// Every signal that ends the process by default, sent to the program in a
// pseudo-terminal while it waits in each of its states: the run ends by
// that signal within a few seconds at most, with the terminal as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/palettes.h"
#include "support/printable.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using namespace std::chrono_literals;

const std::string kProgram = VELDRASK_BINARY;

// Where the program waits when the signal comes.
enum class State {
  kEditor,  // the line editor, a few characters typed
  kFinal,   // "Press any key to exit..." after a conversion
  kFatal,   // "Hit any key to return to system" after "File not found"
  kBreak,   // the same wait after Ctrl-C ("*Break*")
  kFifo,    // the same wait after a FIFO named as the palette (refused, 68)
  kPipe,    // reading a redirected standard input that stays empty, the screen on the terminal
};

const char* state_name(State state) {
  switch (state) {
    case State::kEditor:
      return "Editor";
    case State::kFinal:
      return "FinalWait";
    case State::kFatal:
      return "FatalWait";
    case State::kBreak:
      return "BreakWait";
    case State::kFifo:
      return "FifoRefused";
    case State::kPipe:
      return "PipeRead";
  }
  return "?";
}

std::string signal_name(int signal_number) {
  if (signal_number == SIGRTMIN) return "RTMIN";
  if (signal_number == SIGRTMAX) return "RTMAX";
  if (signal_number > SIGRTMIN && signal_number < SIGRTMAX)
    return "RTMINplus" + std::to_string(signal_number - SIGRTMIN);
  const char* name = sigabbrev_np(signal_number);
  return name != nullptr ? name : std::to_string(signal_number);
}

bool screen_shows(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= session.screen().rows(); ++row) {
    if (session.screen().row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool wait_for_screen(PtySession& session, std::string_view text) {
  return session.wait_until([&] { return screen_shows(session, text); });
}

// Each program in a folder with a good palette (sunset.pal) and a FIFO named
// as one (fifo.pal); in the pipe state, standard input is a FIFO the test
// holds open at both ends, so that it stays empty without ending.
class SignalTest : public ::testing::Test {
 protected:
  SignalTest() {
    dir_.write("sunset.pal", testing::sample_palette_text());
    dir_.make_fifo("fifo.pal");
    dir_.make_fifo("input");
    input_ = open(dir_.file("input").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~SignalTest() override { close(input_); }

  PtyOptions options(State state) const {
    PtyOptions o;
    o.cwd = dir_.path();
    if (state == State::kPipe) o.stdin_path = dir_.file("input");
    return o;
  }

  // Brings the program into `state`; false when it does not get there.
  static bool bring_to(PtySession& session, State state) {
    if (!session.wait_for_text(3, "(without extention)?")) return false;
    switch (state) {
      case State::kEditor:
        session.send("half");
        return session.wait_for_text(3, "? half");
      case State::kFinal:
        session.send("sunset\r");
        return wait_for_screen(session, "Press any key to exit...");
      case State::kFatal:
        session.send("missing\r");
        return wait_for_screen(session, "Hit any key to return to system");
      case State::kBreak:
        session.send("ab\x03");
        return wait_for_screen(session, "*Break*") && wait_for_screen(session, "Hit any key to return to system");
      case State::kFifo:
        session.send("fifo\r");
        return wait_for_screen(session, "Device unavailable") &&
               wait_for_screen(session, "Hit any key to return to system");
      case State::kPipe:
        // Nothing more is shown: the program waits for the name's bytes.
        return session.wait_quiet(100ms);
    }
    return false;
  }

  testing::TempDir dir_;
  int input_ = -1;
};

struct Case {
  State state;
  int signal_number;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << state_name(c.state) << " SIG" << signal_name(c.signal_number);
}

class SignalInState : public SignalTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SignalInState, EndsByItWithTheTerminalAsItWas) {
  const Case c = GetParam();
  PtySession session({kProgram}, options(c.state));
  ASSERT_TRUE(bring_to(session, c.state));
  ASSERT_FALSE(session.exited());
  kill(session.pid(), c.signal_number);
  ASSERT_TRUE(session.wait_exit(3s));
  EXPECT_EQ(session.exit_code(), 128 + c.signal_number);
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
  EXPECT_TRUE(session.screen().cursor().visible);
  // What the shell says of the signal starts a row of its own: the cursor
  // at the start of the empty row below the typed text or the last message.
  const testing::Emulator::Cursor cursor = session.screen().cursor();
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(session.screen().row_text(cursor.row), "");
  EXPECT_NE(session.screen().row_text(cursor.row - 1), "");
  EXPECT_TRUE(testing::wraps_at_right_margin(session.screen()));
  // The keypad is back out of transmit mode, pastes are unmarked again.
  for (const auto& [on, off] : {std::pair<std::string, std::string>{"\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
                                std::pair<std::string, std::string>{"\x1b[?2004h", "\x1b[?2004l"}}) {
    const std::size_t turned_off = session.output().rfind(off);
    ASSERT_NE(turned_off, std::string::npos) << testing::printable(off);
    EXPECT_GT(turned_off, session.output().rfind(on)) << testing::printable(off);
  }
}

// Every signal whose default action ends the process, in every state.
const State kStates[] = {State::kEditor, State::kFinal, State::kFatal, State::kBreak, State::kFifo, State::kPipe};

std::vector<Case> every_signal_in_every_state() {
  const int signals[] = {SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF,
                         SIGXCPU, SIGSYS, SIGTRAP, SIGPWR,  SIGSTKFLT, SIGIO,   SIGRTMIN, SIGRTMAX};
  std::vector<Case> cases;
  for (const State state : kStates) {
    for (const int signal_number : signals) cases.push_back({state, signal_number});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SignalInState, ::testing::ValuesIn(every_signal_in_every_state()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(state_name(info.param.state)) + "_" +
                                  signal_name(info.param.signal_number);
                         });

// The terminal stops taking output (flow control) while the program has
// more to show: the echo of keys, the report lines after Enter, the fatal
// report, or the last frame and the restore of an ending that was under way
// (the final key pressed). The signal still ends the run, a crash signal
// still takes its default action, the restore is given up, and the modes are
// put back. What the terminal was still to show is dropped, and once output
// goes on again, the cursor is shown and autowrap is on.
struct StallCase {
  State before;       // where the program is when the output stops
  const char* typed;  // then sent
  int signal_number;
};

void PrintTo(const StallCase& c, std::ostream* out) {
  *out << state_name(c.before) << " then \"" << c.typed << "\", SIG" << signal_name(c.signal_number);
}

class StalledTerminal : public SignalTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledTerminal, EndsWhileTheTerminalTakesNoOutput) {
  const StallCase c = GetParam();
  PtySession session({kProgram}, options(c.before));
  ASSERT_TRUE(bring_to(session, c.before));
  ASSERT_TRUE(session.wait_quiet(50ms));
  session.stop_output(true);
  session.send(c.typed);
  // The program has taken the keys, whose echo or redraw it cannot write.
  ASSERT_TRUE(session.wait_until([&] { return session.input_queued() == 0; }, 5s));
  ASSERT_FALSE(session.exited());
  kill(session.pid(), c.signal_number);
  ASSERT_TRUE(session.wait_exit(3s));
  EXPECT_EQ(session.exit_code(), 128 + c.signal_number);
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
  session.stop_output(false);
  EXPECT_TRUE(session.wait_until([&] { return session.screen().cursor().visible; }));
  session.wait_quiet();
  EXPECT_TRUE(testing::wraps_at_right_margin(session.screen()));
  const std::string& out = session.output();
  EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h")) << testing::printable(out);
  EXPECT_NE(out.rfind("\x1b[?2004l"), std::string::npos);
}

const StallCase kStallCases[] = {
    {State::kEditor, "xyz", SIGTERM}, {State::kEditor, "sunset\r", SIGHUP}, {State::kEditor, "missing\r", SIGUSR1},
    {State::kFinal, "x", SIGTERM},    {State::kEditor, "xyz", SIGSEGV},     {State::kFatal, "k", SIGABRT},
};

INSTANTIATE_TEST_SUITE_P(Table, StalledTerminal, ::testing::ValuesIn(kStallCases),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                           return std::to_string(info.index) + "_" + state_name(info.param.before) + "_" +
                                  signal_name(info.param.signal_number);
                         });

// A signal ignored by whoever started the program (nohup, a shell) stays
// ignored: sent while the name is typed, it changes nothing, and SIGTERM
// then ends the run. Each ignored signal has a lower number than SIGTERM,
// so that a handler taking it over, with both pending, would see it first.
TEST_F(SignalTest, IgnoredAtTheStartStaysIgnored) {
  for (const int ignored : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) {
    PtySession session(
        [ignored]() -> int {
          signal(ignored, SIG_IGN);
          execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
          return 127;
        },
        options(State::kEditor));
    ASSERT_TRUE(bring_to(session, State::kEditor)) << signal_name(ignored);
    kill(session.pid(), ignored);
    kill(session.pid(), SIGTERM);
    ASSERT_TRUE(session.wait_exit(3s)) << signal_name(ignored);
    EXPECT_EQ(session.exit_code(), 128 + SIGTERM) << signal_name(ignored);
    EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
  }
}

// A session leader (a terminal emulator's command) has no job control above
// it: nobody could continue it, so a stop request leaves it running, its
// terminal still taken over, and it goes on reading keys.
TEST_F(SignalTest, SessionLeaderIsNotStopped) {
  PtySession session({kProgram}, options(State::kEditor));
  ASSERT_TRUE(bring_to(session, State::kEditor));
  ASSERT_EQ(getsid(session.pid()), session.pid());
  kill(session.pid(), SIGTSTP);
  EXPECT_FALSE(session.wait_until([&] { return testing::process_state(session.pid()) == 'T'; }, 1s));
  EXPECT_FALSE(testing::same_modes(session.modes(), session.initial_modes()));
  session.send("x\x03");
  ASSERT_TRUE(session.wait_for_text(3, "halfx*Break*"));
  ASSERT_TRUE(session.press_keys_until_exit());
  EXPECT_EQ(session.exit_code(), 130);
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
}

}  // namespace
}  // namespace veldrask
