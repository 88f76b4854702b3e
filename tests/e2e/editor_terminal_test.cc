// The line editor of the running program, driven with keys as a terminal
// sends them and read back from a real terminal emulator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/dialogue.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using namespace std::chrono_literals;

const std::string kProgram = VELDRASK_BINARY;
using testing::kPromptRow;

class EditorTerminalTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    PtyOptions options;
    options.term = GetParam();
    options.cwd = dir_.path();
    session_ = std::make_unique<PtySession>(std::vector<std::string>{kProgram}, options);
    ASSERT_TRUE(session_->wait_for_text(3, "extention)?"));
    ASSERT_TRUE(waiting_at(3, 45));
  }

  // The editor waits for a key with the cursor shown on that cell.
  bool waiting_at(int row, int column) {
    return session_->wait_until([&] {
      const auto cursor = session_->screen().cursor();
      return cursor.visible && cursor.row == row && cursor.column == column;
    });
  }
  bool row_is(int row, const std::string& text) {
    return session_->wait_until([&] { return session_->screen().row_text(row) == text; });
  }

  // Ctrl-C, then a key for the report's wait, until the program has ended.
  void break_and_end() {
    session_->send("\x03");
    ASSERT_TRUE(session_->wait_until([&] {
      for (int r = 1; r <= 25; ++r) {
        if (session_->screen().row_text(r) == "Hit any key to return to system") return true;
      }
      return false;
    }));
    for (int tries = 0; tries < 50 && !session_->exited(); ++tries) {
      session_->send("k");
      session_->wait_exit(100ms);
    }
    ASSERT_TRUE(session_->exited());
    EXPECT_EQ(session_->exit_code(), 130);
  }

  PtySession& s() { return *session_; }

  testing::TempDir dir_;
  std::unique_ptr<PtySession> session_;
};

TEST_P(EditorTerminalTest, EditingKeys) {
  s().send_text("abc def");
  ASSERT_TRUE(waiting_at(3, 52));
  s().send_key(VTERM_KEY_HOME);
  s().send_key(VTERM_KEY_DEL);
  ASSERT_TRUE(row_is(3, kPromptRow + "bc def"));
  ASSERT_TRUE(waiting_at(3, 45));
  s().send_key(VTERM_KEY_END);
  s().send_key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  ASSERT_TRUE(waiting_at(3, 48));
  s().send_key(VTERM_KEY_INS);
  ASSERT_TRUE(s().wait_until([&] { return s().screen().cursor().shape == VTERM_PROP_CURSORSHAPE_BLOCK; }));
  s().send_text("X");
  ASSERT_TRUE(row_is(3, kPromptRow + "bc Xdef"));
  s().send_key(VTERM_KEY_HOME);
  ASSERT_TRUE(waiting_at(3, 45));
  EXPECT_EQ(s().screen().cursor().shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);  // Home ends insert mode
  s().send_key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
  ASSERT_TRUE(waiting_at(3, 48));
  s().send_key(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(row_is(3, kPromptRow + "bc"));
  s().send_key(VTERM_KEY_BACKSPACE);  // the blank
  s().send_key(VTERM_KEY_BACKSPACE);
  ASSERT_TRUE(row_is(3, kPromptRow + "b"));
  s().send_key(VTERM_KEY_TAB);
  s().send_text("t");
  ASSERT_TRUE(row_is(3, kPromptRow + "b" + std::string(7, ' ') + "t"));
  ASSERT_TRUE(waiting_at(3, 54));
  // Esc erases the line (after the pause that tells it from an Alt key).
  s().send_key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(row_is(3, kPromptRow.substr(0, 43)));
  ASSERT_TRUE(waiting_at(3, 45));
  // F1 does nothing; Alt with a letter rings the bell.
  const int bells = s().screen().bells();
  s().send_key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)));
  s().send_text("o");
  ASSERT_TRUE(row_is(3, kPromptRow + "o"));
  EXPECT_EQ(s().screen().bells(), bells);
  s().send_text("q", VTERM_MOD_ALT);
  ASSERT_TRUE(s().wait_until([&] { return s().screen().bells() == bells + 1; }));
  s().send_text("k");
  ASSERT_TRUE(row_is(3, kPromptRow + "ok"));
  break_and_end();
  EXPECT_EQ(s().screen().row_text(3), kPromptRow + "ok*Break*");
}

// A line longer than the row wraps; Enter on its first row accepts it all,
// and what follows starts on the row after the cursor, inside the line.
TEST_P(EditorTerminalTest, LongLineWrapsAndEnterInItsFirstRow) {
  const std::string tail(64, 'w');
  s().send_text("a," + std::string(34, 'v') + tail);
  ASSERT_TRUE(row_is(4, tail));
  ASSERT_TRUE(waiting_at(4, 65));
  s().send_key(VTERM_KEY_HOME);
  ASSERT_TRUE(waiting_at(3, 45));
  s().send_key(VTERM_KEY_ENTER);
  ASSERT_TRUE(row_is(5, "Redo from start"));
  EXPECT_EQ(s().screen().row_text(3), kPromptRow + "a," + std::string(34, 'v'));
  EXPECT_EQ(s().screen().row_text(4), tail);
  ASSERT_TRUE(row_is(6, kPromptRow.substr(0, 43)));
  ASSERT_TRUE(waiting_at(6, 45));
  // The break moves to the end of the typed text first.
  s().send_text(std::string(40, 'x'));
  s().send_key(VTERM_KEY_HOME);
  ASSERT_TRUE(waiting_at(6, 45));
  break_and_end();
  EXPECT_EQ(s().screen().row_text(7), "xxxx*Break*");
}

// 300 letters pasted in one write: the line keeps the first 255 in order,
// drawn from column 45 of row 3 to column 59 of row 6, and the bell sounds
// once for the rest.
TEST_P(EditorTerminalTest, LongPasteKeepsItsFirstBytes) {
  std::string paste;
  for (int i = 0; i < 300; ++i) paste += static_cast<char>('a' + i % 26);
  s().send(paste);
  ASSERT_TRUE(waiting_at(6, 60));
  EXPECT_EQ(s().screen().row_text(3), kPromptRow + paste.substr(0, 36));
  EXPECT_EQ(s().screen().row_text(4), paste.substr(36, 80));
  EXPECT_EQ(s().screen().row_text(5), paste.substr(116, 80));
  EXPECT_EQ(s().screen().row_text(6), paste.substr(196, 59));
  EXPECT_EQ(s().screen().bells(), 1);
  break_and_end();
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorTerminalTest, ::testing::Values("xterm-256color", "tmux-256color"));

}  // namespace
}  // namespace veldrask
