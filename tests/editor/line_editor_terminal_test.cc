// Keys as a terminal of the VT100 line sends them, decoded and handed to the
// editor through the console's keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "editor/line_editor.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_streams.h"
#include "files/files.h"
#include "support/scripted_terminal.h"
#include "termination/termination.h"

namespace veldrask::editor {
namespace {

using console::row_text;
using console::row_text_trimmed;

using console::Console;

std::string bytes_from(char first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(first + i % 26);
  return out;
}

// Keys as a terminal sends them, decoded by the console, reach the editor.
// The fixture is the console's endings: the break stop as the run has it;
// keys or input that run out fail the test.
class LineEditorOnATerminal : public ::testing::Test, private console::RunEndings {
 protected:
  LineEditorOnATerminal()
      : streams_(false, false),
        console_(streams_, &scripted_.terminal, *this),
        channels_(fs_),
        termination_(console_, channels_, streams_) {
    console_.clear_screen();
    console_.write_wrapping(std::string("? "));
  }

  std::string edit() { return edit_line(console_); }
  int bells() const {
    const std::string& w = scripted_.device.written();
    return static_cast<int>(std::count(w.begin(), w.end(), '\a'));
  }

  // Up, Alt-X, a paste of 300 bytes and a d typed after it, each arriving
  // `gap` after the one before: of the 300 pasted bytes, the first 253 fill
  // the line to 255; the rest, and the d, are refused. Gives the bells.
  int bells_of_keys_without_use_and_the_full_line(std::chrono::milliseconds gap) {
    scripted_.device.add_input("ab\x1b[A");    // Up
    scripted_.device.add_later("\x1bx", gap);  // Alt-X
    const std::string paste = bytes_from('A', 300);
    scripted_.device.add_later(paste, gap);
    scripted_.device.add_later("d", gap);
    scripted_.device.add_later("\r");
    EXPECT_EQ(edit(), "ab" + paste.substr(0, 253));
    return bells();
  }

  testing::ScriptedTerminal scripted_{"xterm-256color"};
  host::FakeStreams streams_;
  Console console_;
  host::FakeFileSystem fs_;
  files::Channels channels_;
  termination::Termination termination_;

 private:
  void user_break() override { termination_.user_break(); }
  void input_ran_out() override { throw std::runtime_error("the input ran out"); }
  void hung_up() override { throw std::runtime_error("the keys ran out"); }
};

TEST_F(LineEditorOnATerminal, KeySequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"left, left, insert", "abc\x1b[D\x1b[D\x1b[2~X\r", "aXbc"},
      {"home and delete", "abc\x1bOH\x1b[3~\r", "bc"},
      {"home and end as tmux sends them", "abc\x1b[1~X\x1b[4~Y\r", "XbcY"},
      {"ctrl-left, ctrl-right, ctrl-end", "abc def\x1b[1;5D\x1b[1;5D\x1b[1;5C\x1b[1;5F\r", "abc "},
      {"backspace as 127 and as ctrl-h", "abcd\x7f\x08\r", "ab"},
      {"tab", "a\tb\r", "a       b"},
      {"f1 does nothing", "ab\x1bOPc\r", "abc"},
      {"a pasted text", "\x1b[200~pasted\x1b[201~\r", "pasted"},
      {"a character typed in a UTF-8 terminal", "\xc3\xa9t\xc3\xa9\r", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    console_.clear_screen();
    scripted_.device.add_input(c.bytes);
    EXPECT_EQ(edit(), c.line) << c.name;
    EXPECT_EQ(scripted_.device.input_left(), 0u) << c.name;
    EXPECT_EQ(bells(), 0) << c.name;
  }
}

// Keys that ring the bell kBellGap apart or more ring it each: Up, Alt-X,
// the refused rest of the paste (drawn in one redraw with what it kept, and
// sounding once), and the d.
TEST_F(LineEditorOnATerminal, TheBellForKeysWithoutUseAndTheFullLine) {
  EXPECT_EQ(bells_of_keys_without_use_and_the_full_line(host::ansi::kBellGap), 4);
}

// The same keys arriving together, as the pieces of a paste do: one bell.
TEST_F(LineEditorOnATerminal, BellsOfKeysArrivingTogetherSoundOnce) {
  EXPECT_EQ(bells_of_keys_without_use_and_the_full_line(std::chrono::milliseconds(0)), 1);
}

// A marked paste that overflows the line rings the bell once, however far
// apart its pieces arrive (each is drawn before the next comes); a key typed
// after it rings again.
TEST_F(LineEditorOnATerminal, AMarkedPasteRingsTheBellOnce) {
  const std::string paste = bytes_from('a', 600);
  scripted_.device.add_input(std::string(host::ansi::kPasteStart) + paste.substr(0, 200));
  scripted_.device.add_later(paste.substr(200, 200), host::ansi::kBellGap);
  scripted_.device.add_later(paste.substr(400, 100), host::ansi::kBellGap);
  scripted_.device.add_later(paste.substr(500) + std::string(host::ansi::kPasteEnd), host::ansi::kBellGap);
  scripted_.device.add_later("\x1b[A", host::ansi::kBellGap);  // Up
  scripted_.device.add_later("\r");
  EXPECT_EQ(edit(), paste.substr(0, 255));
  EXPECT_EQ(bells(), 2);
}

// A paste of 300 letters, and one of 100 KB, all there before the editor
// looks: read key after key without a redraw between them, then drawn once;
// the line keeps the first 255 letters in order, and the refused rest rings
// the bell once.
TEST_F(LineEditorOnATerminal, LongPasteKeepsItsFirstBytesInOneRedrawWithOneBell) {
  for (const int length : {300, 100 * 1024}) {
    // Long enough after the last paste's bell for this one's to sound.
    scripted_.device.let_time_pass(host::ansi::kBellGap);
    const std::string paste = bytes_from('a', length);
    scripted_.device.add_input(paste);
    scripted_.device.add_later("\r");
    scripted_.device.clear_written();
    EXPECT_EQ(edit(), paste.substr(0, 255)) << length;
    EXPECT_EQ(bells(), 1) << length;
    // The redraw before the wait for Enter, and the one after it.
    EXPECT_LE(scripted_.device.writes().size(), 2u) << length;
    EXPECT_EQ(scripted_.device.input_left(), 0u) << length;
  }
}

TEST_F(LineEditorOnATerminal, CtrlCEndsTheRunThroughTheBreakStop) {
  scripted_.device.add_input("abc\x03");
  scripted_.device.add_later("k");  // the key the report waits for
  try {
    edit();
    ADD_FAILURE() << "no break";
  } catch (const termination::ProgramExit& exit) {
    EXPECT_EQ(exit.code, termination::kExitBreak);
  }
  EXPECT_EQ(row_text_trimmed(console_.frame(), 1), "? abc*Break*");
}

}  // namespace
}  // namespace veldrask::editor
