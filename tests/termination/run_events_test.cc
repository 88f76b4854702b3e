// What the run does with each event from outside.
#include "termination/run_events.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_process.h"
#include "fakes/fake_streams.h"
#include "fakes/fake_terminal.h"
#include "files/files.h"
#include "support/counted_endings.h"
#include "termination/termination.h"

namespace veldrask::termination {
namespace {

using host::Event;
using host::EventKind;

// Drives the handler of outside events by calling on_event directly, with no real signal, and
// reads the effects from fakes of the file system, streams, terminal and process. The console,
// channels and termination between them are wired together as one run. Events that end the run are
// raised inside run_program, which turns the ending into a ProgramExit; resize, stop and resume
// return to the test.
class RunEventsTest : public ::testing::Test {
 protected:
  host::FakeFileSystem fs_;
  host::FakeStreams streams_{false, false};
  host::FakeTerminal terminal_;
  host::FakeProcess process_;
  // From here on members are built from those above, so the declaration order matters.
  files::Channels channels_{fs_};
  testing::CountedEndings endings_;
  console::Console console_{streams_, &terminal_, endings_};
  Termination termination_{console_, channels_, streams_};
  RunEvents events_{termination_, console_, process_};
};

TEST_F(RunEventsTest, AnEndRequestEndsTheRunByItsSignalWithChannelsClosedAndTheTerminalBack) {
  const ProgramExit exit = run_program(termination_, [this] {
    channels_.open_channel("out.bpa", 2, files::Mode::kOutput);
    // The channel is left open here, so the file's contents below depend on the ending to close
    // it.
    channels_.write_line_to_channel(2, "abc");
    events_.on_event(Event{EventKind::kEndRun, 15});
  });
  EXPECT_EQ(exit.signal, 15);
  EXPECT_EQ(exit.code, 128 + 15);
  EXPECT_EQ(fs_.contents("/OUT.BPA"), "abc\r\n");
  EXPECT_EQ(terminal_.give_backs(), 1);
  EXPECT_FALSE(terminal_.taken_over());
  // No key wait: nobody is there to answer it.
  EXPECT_EQ(streams_.output(), "");
}

TEST_F(RunEventsTest, AHangUpEndsTheRunAsItsSignal) {
  const ProgramExit exit = run_program(termination_, [this] {
    events_.on_event(Event{EventKind::kEndRun, host::kHangUpSignal});
  });
  // 128 + 1, the hang-up being signal 1.
  EXPECT_EQ(exit.code, 129);
}

TEST_F(RunEventsTest, AResizeDrawsEverythingAgain) {
  console_.write_text("shown");
  events_.on_event(Event{EventKind::kResized, 0});
  EXPECT_EQ(terminal_.redraws(), 1);
  // One in total: write_text alone presented nothing.
  EXPECT_EQ(terminal_.presents(), 1);
  EXPECT_EQ(terminal_.shown().at(1, 1).code, 's');
}

TEST_F(RunEventsTest, AStopGivesTheTerminalBackAndTheContinueTakesItOverAgain) {
  // Building the console already took the terminal over once, hence 2 after the resume.
  EXPECT_EQ(terminal_.take_overs(), 1);
  events_.on_event(Event{EventKind::kStop, 0});
  EXPECT_EQ(process_.stops(), 1);
  EXPECT_FALSE(terminal_.taken_over());
  // Nothing is drawn while the terminal is the user's.
  console_.present();
  EXPECT_EQ(terminal_.presents(), 0);
  events_.on_event(Event{EventKind::kResumed, 0});
  EXPECT_TRUE(terminal_.taken_over());
  EXPECT_EQ(terminal_.take_overs(), 2);
  EXPECT_EQ(terminal_.redraws(), 1);
  EXPECT_EQ(terminal_.presents(), 1);
}

}  // namespace
}  // namespace veldrask::termination
