// The key wait that keeps a console of the program's own open at an ending,
// against a console in memory.
#include "host/windows/console_hold.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_console.h"

namespace veldrask::host::windows {
namespace {

using testing::FakeConsole;

constexpr KeyEventRecord kKeyA{true, 1, 'A', 30, 'a', 0};
constexpr KeyEventRecord kKeyB{true, 1, 'B', 48, 'b', 0};
constexpr KeyEventRecord kShift{true, 1, 0x10, 42, 0, key_state::kShift};
constexpr KeyEventRecord kEnterReleased{false, 1, 0x0D, 28, '\r', 0};

TEST(ConsoleHold, AConsoleOfItsOwnWaitsForAKeyUnderItsTitleAndPutsTheModeAndTitleBack) {
  FakeConsole console{80, 25, ConsoleRect{0, 0, 79, 24}};
  console.set_attached_processes(1);
  const std::uint32_t start_input = console.current_input_mode();
  const std::wstring start_title = console.current_title();
  console.type(kKeyB);  // typed before the wait: dropped
  // While it waits: a release and a modifier alone do not end it; A does.
  for (const KeyEventRecord& key : {kEnterReleased, kShift, kKeyA, kKeyB}) console.type_after_flush(key);

  EXPECT_TRUE(hold_until_key(console));
  EXPECT_EQ(console.events_waiting(), 1u);  // the B after the A
  EXPECT_EQ(console.titles_set(), (std::vector<std::wstring>{std::wstring(kHoldTitle), start_title}));
  using namespace console_mode;
  ASSERT_EQ(console.input_modes_set().size(), 2u);
  const std::uint32_t waiting = console.input_modes_set()[0];
  EXPECT_EQ(waiting & (kProcessedInput | kLineInput | kEchoInput | kQuickEdit | kMouseInput), 0u);
  EXPECT_NE(waiting & kExtendedFlags, 0u);
  EXPECT_EQ(console.current_input_mode(), start_input);
  // The screen is left as it is.
  EXPECT_TRUE(console.writes().empty());
  EXPECT_EQ(console.text_written(), L"");
}

// Started from cmd, PowerShell or a terminal's shell, or a console that is a
// terminal staying after the program (Wine's in a Unix terminal): no wait,
// nothing changed, nothing read.
TEST(ConsoleHold, NoWaitWhereTheWindowStaysAfterTheProgram) {
  struct Case {
    const char* name;
    int attached;
    bool window_closes;
  };
  const Case cases[] = {
      {"shared with the shell", 2, true}, {"shared by three", 3, true}, {"a terminal that stays", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole console{80, 25, ConsoleRect{0, 0, 79, 24}};
    console.set_attached_processes(c.attached);
    console.set_window_closes(c.window_closes);
    console.type(kKeyA);
    EXPECT_FALSE(console_is_own(console));
    EXPECT_FALSE(hold_until_key(console));
    EXPECT_TRUE(console.titles_set().empty());
    EXPECT_TRUE(console.input_modes_set().empty());
    EXPECT_EQ(console.events_waiting(), 1u);
  }
}

TEST(ConsoleHold, InputThatFailsEndsTheWait) {
  FakeConsole console{80, 25, ConsoleRect{0, 0, 79, 24}};
  console.set_attached_processes(1);
  const std::uint32_t start_input = console.current_input_mode();
  console.fail_input();
  EXPECT_TRUE(hold_until_key(console));
  EXPECT_EQ(console.current_input_mode(), start_input);
  EXPECT_EQ(console.titles_set().back(), L"C:\\Windows\\system32\\cmd.exe");
}

}  // namespace
}  // namespace veldrask::host::windows
