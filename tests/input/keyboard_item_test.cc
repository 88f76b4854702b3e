// The keyboard item: typed lines to items or refusals, and what the dialogue
// leaves on the screen and on a redirected standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_streams.h"
#include "files/files.h"
#include "input/input.h"
#include "support/errors.h"
#include "termination/termination.h"
#include "text/text.h"

namespace veldrask::input {
namespace {

using console::row_text;
using console::row_text_trimmed;

const std::string kPrompt = " JASC palette filename (without extention)";

// The lines come from a redirected standard input, whose bytes act as the
// keys with their codes, so the whole dialogue runs on a memory-only console.
// As the run's services, the dialogue is the console's endings, each passed
// on to the termination.
struct Dialogue final : private console::RunEndings {
  Dialogue(std::string input, bool stdout_redirected = false,
           std::size_t string_space = text::StringSpace::kDefaultBudget)
      : streams(true, stdout_redirected, std::move(input)),
        console(streams, nullptr, *this),
        channels(fs),
        termination(console, channels, streams),
        space(string_space) {
    console.clear_screen();
  }

  text::Text read(std::string_view prompt = kPrompt) { return read_keyboard_item(console, space, prompt); }

  std::string row(int r) const { return row_text_trimmed(console.frame(), r); }

  host::FakeStreams streams;
  console::Console console;
  host::FakeFileSystem fs;
  files::Channels channels;
  termination::Termination termination;
  text::StringSpace space;

 private:
  void user_break() override { termination.user_break(); }
  void input_ran_out() override { termination.input_ran_out(); }
  void hung_up() override { termination.hung_up(); }
};

using veldrask::testing::error_of;

TEST(KeyboardItem, TypedLinesToItems) {
  struct Case {
    std::string typed;
    std::string item;
    int refusals;
  };
  const std::vector<Case> cases = {
      {"sunset\r", "sunset", 0},
      {"  my pal  \r", "my pal", 0},
      {"\r", "", 0},
      {"a,b\rsunset\r", "sunset", 1},
      {"a,\rsunset\r", "sunset", 1},
      {"\"a,b\"\r", "a,b", 0},
      {"\"abc\" x\rsunset\r", "sunset", 1},
      {"\"abc\r", "abc", 0},
      {"\"abc\"  \r", "abc", 0},
      {"ab\x1c\r", "ab", 0},  // Right at the end added a blank
      {"\tab\t\r", "ab", 0},  // tabs typed as blanks
      {",\r\"\"x\r\"\"\r", "", 2},
      // Line feeds alone end the lines until a carriage return has come;
      // from then on a line feed does nothing.
      {"sunset\n", "sunset", 0},
      {"a,b\nsunset\n", "sunset", 1},
      {"a,b\nsun\r", "sun", 1},
      {"a,b\r\nsun\nset\r", "sunset", 1},
  };
  for (const Case& c : cases) {
    Dialogue d(c.typed);
    d.console.move_cursor(3, 1);
    EXPECT_EQ(d.read(), c.item) << c.typed;
    EXPECT_EQ(d.streams.input_left(), 0u) << c.typed;
    // Each refusal takes three rows: the line, a blank row, the message.
    const int prompt_row = 3 + 3 * c.refusals;
    EXPECT_EQ(d.console.cursor_row(), prompt_row + 1) << c.typed;
    EXPECT_EQ(d.console.cursor_column(), 1) << c.typed;
    for (int k = 0; k < c.refusals; ++k) EXPECT_EQ(d.row(3 + 3 * k + 2), "Redo from start") << c.typed;
  }
}

TEST(KeyboardItem, RowsOfARefusal) {
  Dialogue d("a,b\rsunset\r");
  d.console.move_cursor(3, 1);
  EXPECT_EQ(d.read(), "sunset");
  EXPECT_EQ(d.row(3), kPrompt + "? a,b");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.row(5), "Redo from start");
  EXPECT_EQ(d.row(6), kPrompt + "? sunset");
  EXPECT_EQ(d.row(7), "");
}

// The line end after the line starts from the row the cursor stood on when
// Enter was pressed, which may be an earlier row of a long line.
TEST(KeyboardItem, LineEndFromTheRowOfTheCursor) {
  const std::string long_word(100, 'w');
  Dialogue d("a," + long_word + "\x0b\rsunset\r");
  d.console.move_cursor(3, 1);
  EXPECT_EQ(d.read(), "sunset");
  EXPECT_EQ(d.row(3), kPrompt + "? a," + long_word.substr(0, 34));
  EXPECT_EQ(d.row(4), long_word.substr(34));
  EXPECT_EQ(d.row(5), "Redo from start");
  EXPECT_EQ(d.row(6), kPrompt + "? sunset");
}

TEST(KeyboardItem, ThePromptWrapsWithoutTheFitRule) {
  Dialogue d("ab\r");
  d.console.move_cursor(3, 70);
  EXPECT_EQ(d.read("0123456789ABCDEFGHIJ"), "ab");
  EXPECT_EQ(d.row(3), std::string(69, ' ') + "0123456789A");
  EXPECT_EQ(d.row(4), "BCDEFGHIJ? ab");

  Dialogue empty("x\r");
  empty.console.move_cursor(2, 1);
  EXPECT_EQ(empty.read(""), "x");
  EXPECT_EQ(empty.row(2), "? x");
}

TEST(KeyboardItem, AnItemWithoutStringSpaceIsRefusedWithTheErrorText) {
  Dialogue d("sunset\rab\r", false, 4);
  d.console.move_cursor(3, 1);
  EXPECT_EQ(d.read(), "ab");
  EXPECT_EQ(d.row(3), kPrompt + "? sunset");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.row(5), "Out of string space");
  EXPECT_EQ(d.row(6), "Redo from start");
  EXPECT_EQ(d.row(7), kPrompt + "? ab");
}

TEST(KeyboardItem, StandardOutputRedirected) {
  Dialogue d("a,b\rsunset\r", true);
  d.console.move_cursor(3, 1);
  EXPECT_EQ(d.read(), "sunset");
  EXPECT_EQ(d.streams.output(), kPrompt + "? a,b\r\n\r\nRedo from start\r\n" + kPrompt + "? sunset\r\n");
  // Both streams redirected: nothing is echoed, but the screen still gets a
  // line end of its own after each line.
  EXPECT_EQ(d.row(3), "");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.console.cursor_row(), 5);
  EXPECT_EQ(d.console.cursor_column(), 1);
}

TEST(KeyboardItem, ErrorsAndBreakAreNotRefusals) {
  Dialogue ran_out("a,b\rsunset");
  EXPECT_EQ(error_of([&] { ran_out.read(); }), err::kInputPastEndOfFile);
  EXPECT_EQ(ran_out.row(1), kPrompt + "? a,b");
  EXPECT_EQ(ran_out.row(3), "Redo from start");
  EXPECT_EQ(ran_out.row(4), kPrompt + "? sunset");

  Dialogue broke(
      "ab\x03"
      "cd\r");
  try {
    broke.read();
    ADD_FAILURE() << "no break";
  } catch (const termination::ProgramExit& exit) {
    EXPECT_EQ(exit.code, termination::kExitBreak);
  }
}

}  // namespace
}  // namespace veldrask::input
