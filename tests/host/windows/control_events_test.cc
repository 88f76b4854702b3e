// Control notifications reach the run the way Windows delivers them: the
// handler routine called on another thread, the main thread waiting.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fake_console.h"
#include "host/windows/console_control.h"
#include "host/windows/console_terminal.h"
#include "host/windows/windows_process.h"

namespace veldrask::host::windows {
namespace {

using testing::FakeConsole;

// The CTRL_*_EVENT codes Windows passes to the routine.
constexpr unsigned long kCtrlC = 0;
constexpr unsigned long kCtrlBreak = 1;
constexpr unsigned long kClose = 2;
constexpr unsigned long kLogoff = 5;
constexpr unsigned long kShutdown = 6;

struct EndRun {
  Event event;
};

// Ends the run the way the program does: by throwing out of the wait.
class EndingHandler final : public EventHandler {
 public:
  void on_event(const Event& event) override { throw EndRun{event}; }
};

class ControlEventsTest : public ::testing::Test {
 protected:
  // Whatever an earlier test left pending is gone. The waits here end by
  // the notifications, nothing typed.
  void SetUp() override {
    take_control_events();
    console.allow_waits_without_input();
  }
  void TearDown() override { process.set_event_handler(nullptr); }

  FakeConsole console{80, 25, ConsoleRect{0, 0, 79, 24}};
  WindowsProcess process;
  EndingHandler handler;
};

TEST_F(ControlEventsTest, ClosingLoggingOffAndShuttingDownEndTheRunByHangUpFromInsideTheWait) {
  for (const unsigned long type : {kClose, kLogoff, kShutdown}) {
    ConsoleTerminal terminal{console, process, true};
    terminal.take_over();
    process.set_event_handler(&handler);
    // Windows' thread: the routine keeps it until the run has ended.
    std::thread windows_thread([type] { EXPECT_TRUE(on_console_control(type)); });
    std::optional<Event> ended;
    try {
      terminal.wait_for_key(-1);
    } catch (const EndRun& end) {
      ended = end.event;
    }
    release_control_routines();
    windows_thread.join();
    EXPECT_EQ(ended, (Event{EventKind::kEndRun, kHangUpSignal})) << "control type " << type;
  }
}

TEST_F(ControlEventsTest, CtrlCAndCtrlBreakAreKeysWhileTheConsoleReadsKeys) {
  ConsoleTerminal terminal{console, process, true};
  terminal.take_over();
  process.set_event_handler(&handler);
  for (const unsigned long type : {kCtrlC, kCtrlBreak}) {
    std::thread([type] { EXPECT_TRUE(on_console_control(type)); }).join();
  }
  ASSERT_EQ(terminal.wait_for_key(-1), WaitResult::kKey);
  EXPECT_EQ(terminal.take_key(), (PcKey{3, 46}));
  EXPECT_EQ(terminal.take_key(), (PcKey{0, 0}));
}

TEST_F(ControlEventsTest, CtrlCEndsTheRunByInterruptWhenNoConsoleReadsKeys) {
  // As while standard input is redirected: the wait is that of a stream.
  process.set_event_handler(&handler);
  std::thread([] { on_console_control(kCtrlC); }).join();
  ASSERT_EQ(process.wait(nullptr, 5000), WaitOutcome::kControl);
  try {
    process.dispatch();
    ADD_FAILURE() << "the run went on";
  } catch (const EndRun& end) {
    EXPECT_EQ(end.event, (Event{EventKind::kEndRun, 2}));
  }
}

TEST_F(ControlEventsTest, ANotificationWaitsUntilAHandlerTakesIt) {
  std::thread([] { on_console_control(kCtrlBreak); }).join();
  // Nothing takes it: the wait does not wake for it.
  EXPECT_EQ(process.wait(nullptr, 20), WaitOutcome::kTimeout);
  process.set_event_handler(&handler);
  ASSERT_EQ(process.wait(nullptr, 5000), WaitOutcome::kControl);
  EXPECT_THROW(process.dispatch(), EndRun);
}

TEST(ControlRoutine, AnswersOnlyTheNotificationsItKnows) {
  EXPECT_FALSE(on_console_control(3));  // no such notification
  EXPECT_FALSE(on_console_control(99));
}

}  // namespace
}  // namespace veldrask::host::windows
