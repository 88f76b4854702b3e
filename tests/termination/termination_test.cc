#include "termination/termination.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_streams.h"
#include "files/files.h"
#include "host/events.h"
#include "support/printers.h"

namespace veldrask::termination {
namespace {

// A Termination over a memory-only console, a fake file system and scripted
// standard streams. The fixture is the console's endings, each passed on to
// the termination, as the run's services are.
class TerminationTest : public ::testing::Test, private console::RunEndings {
 protected:
  void make(bool stdin_redirected, bool stdout_redirected, std::string input = {}) {
    // What a second call replaces goes first, in the reverse order of its
    // making: the termination refers to the console, which refers to the
    // streams.
    termination_.reset();
    console_.reset();
    channels_.reset();
    streams_ = std::make_unique<host::FakeStreams>(stdin_redirected, stdout_redirected, std::move(input));
    channels_ = std::make_unique<files::Channels>(fs_);
    console::RunEndings& endings = *this;
    console_ = std::make_unique<console::Console>(*streams_, nullptr, endings);
    termination_ = std::make_unique<Termination>(*console_, *channels_, *streams_);
    termination_->set_call_site({0x0F3A, 0x00C2});
  }
  ProgramExit run(const std::function<void()>& body) { return run_program(*termination_, body); }

  host::FakeFileSystem fs_;
  std::unique_ptr<host::FakeStreams> streams_;
  std::unique_ptr<files::Channels> channels_;
  std::unique_ptr<console::Console> console_;
  std::unique_ptr<Termination> termination_;

 private:
  void user_break() override { termination_->user_break(); }
  void input_ran_out() override { termination_->input_ran_out(); }
  void hung_up() override { termination_->hung_up(); }
};

// Each ending with both streams redirected: its exit code and the bytes it
// writes, at the cursor.
TEST_F(TerminationTest, EndingsExitCodesAndBytes) {
  struct Case {
    const char* name;
    std::function<void(Termination&)> end;
    int code;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"fatal report", [](Termination&) { raise_error(err::kFileNotFound); }, 53,
       "\r\nFile not found in module JASC     at address 0F3A:00C2\r\n"},
      {"an unprintable error keeps its number", [](Termination&) { raise_error(static_cast<ErrorNumber>(200)); }, 200,
       "\r\nUnprintable error in module JASC     at address 0F3A:00C2\r\n"},
      {"ordinary end", [](Termination& t) { t.end_program(); }, kExitConverted, ""},
      {"rejection", [](Termination& t) { t.end_program(kExitRejected); }, kExitRejected, ""},
      {"break", [](Termination& t) { t.user_break(); }, kExitBreak, "*Break*"},
      {"input ran out", [](Termination& t) { t.input_ran_out(); }, kExitConverted, ""},
      {"hang-up", [](Termination& t) { t.hung_up(); }, 128 + host::kHangUpSignal, ""},
      {"base-level failure", [](Termination& t) { t.base_level_failure(0x9A0F); }, kExitStartupFailure,
       "\r\nrun-time error R6015\r\n- unexpected interrupt\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(true, true);
    EXPECT_EQ(run([&] { c.end(*termination_); }).code, c.code);
    EXPECT_EQ(streams_->output(), c.output);
  }
}

TEST(StartupFailure, ReportHasNoLocation) {
  EXPECT_EQ(startup_failure_report(), "\r\nError during run-time initialization\r\n");
}

TEST_F(TerminationTest, EndingClosesAndFlushesEveryChannel) {
  make(true, true);
  fs_.add_file("/OUT.BPA", "old contents");
  const ProgramExit exit = run([this] {
    channels_->open_channel("out.bpa", 2, files::Mode::kOutput);
    channels_->write_line_to_channel(2, "abc");
    termination_->end_program();
  });
  EXPECT_EQ(exit.code, 0);
  EXPECT_FALSE(channels_->any_open());
  EXPECT_EQ(fs_.contents("/OUT.BPA"), "abc\r\n");
}

TEST_F(TerminationTest, ErrorWhileTheEndingFlushesIsReportedBelowTheFirst) {
  make(true, true);
  const ProgramExit exit = run([this] {
    channels_->open_channel("out.bpa", 2, files::Mode::kOutput);
    channels_->write_line_to_channel(2, "abc");
    fs_.fail(host::FsCall::kWrite, 1, host::Fault::kNoSpace);
    raise_error(err::kOverflow);
  });
  EXPECT_EQ(exit.code, err::kDiskFull);
  EXPECT_EQ(streams_->output(),
            "\r\nOverflow in module JASC     at address 0F3A:00C2\r\n"
            "\r\nDisk full in module JASC     at address 0F3A:00C2\r\n");
  EXPECT_FALSE(channels_->any_open());
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(TerminationTest, SignalFlushesTheOutputAndEndsByTheSignal) {
  make(true, true);
  const ProgramExit exit = run([this] {
    channels_->open_channel("out.bpa", 2, files::Mode::kOutput);
    channels_->write_line_to_channel(2, "abc");
    termination_->end_by_signal(SIGTERM);
  });
  EXPECT_EQ(exit.signal, SIGTERM);
  EXPECT_EQ(exit.code, 128 + SIGTERM);
  EXPECT_EQ(fs_.contents("/OUT.BPA"), "abc\r\n");
  EXPECT_EQ(streams_->output(), "");
}

// Told how the process leaves, every ending but one by a signal leaves
// through it once its work is done, with what it would have thrown; an
// ending by a signal still throws, so that the stack between it and
// run_program unwinds.
TEST_F(TerminationTest, EndingsLeaveDirectlyOnceTold) {
  struct Left {
    ProgramExit exit;
  };
  struct Case {
    const char* name;
    std::function<void(Termination&)> end;
    int code;
    bool leaves;
  };
  const Case cases[] = {
      {"ordinary end", [](Termination& t) { t.end_program(); }, kExitConverted, true},
      {"rejection", [](Termination& t) { t.end_program(kExitRejected); }, kExitRejected, true},
      {"input ran out", [](Termination& t) { t.input_ran_out(); }, kExitConverted, true},
      {"break", [](Termination& t) { t.user_break(); }, kExitBreak, true},
      {"fatal report", [](Termination&) { raise_error(err::kFileNotFound); }, err::kFileNotFound, true},
      {"signal", [](Termination& t) { t.end_by_signal(SIGTERM); }, 128 + SIGTERM, false},
      {"hang-up", [](Termination& t) { t.hung_up(); }, 128 + host::kHangUpSignal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(true, true);
    int leaves = 0;
    std::string written_when_left;
    termination_->leave_by([&](const ProgramExit& exit) {
      ++leaves;
      written_when_left = fs_.contents("/OUT.BPA");
      throw Left{exit};
    });
    const auto body = [&] {
      channels_->open_channel("out.bpa", 2, files::Mode::kOutput);
      channels_->write_line_to_channel(2, "abc");
      c.end(*termination_);
    };
    if (c.leaves) {
      try {
        run(body);
        ADD_FAILURE() << "the ending came back to run_program";
      } catch (const Left& left) {
        EXPECT_EQ(left.exit.code, c.code);
      }
      EXPECT_EQ(leaves, 1);
      // The channels were closed before it left.
      EXPECT_EQ(written_when_left, "abc\r\n");
    } else {
      EXPECT_EQ(run(body).code, c.code);
      EXPECT_EQ(leaves, 0);
      EXPECT_EQ(fs_.contents("/OUT.BPA"), "abc\r\n");
    }
  }
}

// An error while the ending closes the channels still comes back to be
// reported, and the ending run again is the one that leaves.
TEST_F(TerminationTest, ErrorWhileTheEndingFlushesIsReportedBeforeItLeaves) {
  make(true, true);
  std::vector<int> codes;
  termination_->leave_by([&](const ProgramExit& exit) {
    codes.push_back(exit.code);
    throw codes.size();
  });
  EXPECT_THROW(run([this] {
                 channels_->open_channel("out.bpa", 2, files::Mode::kOutput);
                 channels_->write_line_to_channel(2, "abc");
                 fs_.fail(host::FsCall::kWrite, 1, host::Fault::kNoSpace);
                 termination_->end_program();
               }),
               std::size_t);
  EXPECT_EQ(codes, std::vector<int>{err::kDiskFull});
  EXPECT_EQ(streams_->output(), "\r\nDisk full in module JASC     at address 0F3A:00C2\r\n");
  EXPECT_FALSE(channels_->any_open());
}

// A report that reaches the bottom row: on the screen it scrolls the text
// area, so that the key wait below it leaves it readable, and its last line
// end leaves the picture where it is, the cursor below it on row 25;
// written to a redirected standard output it only moves the screen's cursor.
TEST_F(TerminationTest, ReportAtTheBottomRow) {
  for (const bool stdout_redirected : {false, true}) {
    SCOPED_TRACE(stdout_redirected ? "standard output redirected" : "on the screen");
    make(true, stdout_redirected);
    const ProgramExit exit = run([this] {
      console_->move_cursor(24, 1);
      console_->write_text("last row");
      raise_error(err::kFileNotFound);
    });
    EXPECT_EQ(exit.code, 53);
    const host::Frame& screen = console_->frame();
    EXPECT_EQ(screen.cursor_row, stdout_redirected ? 24 : 25);
    EXPECT_EQ(screen.cursor_column, 1);
    const std::string report = "File not found in module JASC     at address 0F3A:00C2";
    if (stdout_redirected) {
      EXPECT_EQ(console::row_text_trimmed(screen, 24), "");
      EXPECT_EQ(streams_->output(), "last row\r\n" + report + "\r\n");
    } else {
      EXPECT_EQ(console::row_text_trimmed(screen, 23), "last row");
      EXPECT_EQ(console::row_text_trimmed(screen, 24), report);
      EXPECT_EQ(streams_->output(), "");
    }
  }
}

// Neither stream redirected: the key wait follows the report, below it, and
// the line end after the key leaves "Hit any key" on the bottom row.
TEST_F(TerminationTest, KeyWaitBelowAReportAtTheBottomRow) {
  make(false, false, "k");
  const ProgramExit exit = run([this] {
    console_->move_cursor(24, 1);
    raise_error(err::kFileNotFound);
  });
  EXPECT_EQ(exit.code, 53);
  const host::Frame& screen = console_->frame();
  EXPECT_EQ(console::row_text_trimmed(screen, 22), "File not found in module JASC     at address 0F3A:00C2");
  EXPECT_EQ(console::row_text_trimmed(screen, 23), "");
  EXPECT_EQ(console::row_text_trimmed(screen, 24), "Hit any key to return to system");
  EXPECT_EQ(screen.cursor_row, 25);
  EXPECT_EQ(screen.cursor_column, 1);
}

// The ending tells whether it waited for a key: a host whose window closes
// with the program holds it at the others.
TEST_F(TerminationTest, EndingsSayWhetherTheyWaitedForAKey) {
  struct Case {
    const char* name;
    bool streams_redirected;
    std::function<void(Termination&)> end;
    bool waited;
  };
  const Case cases[] = {
      {"fatal report", false, [](Termination&) { raise_error(err::kFileNotFound); }, true},
      {"break", false, [](Termination& t) { t.user_break(); }, true},
      {"main routine's own key", false,
       [](Termination& t) {
         t.note_key_wait();
         t.end_program();
       },
       true},
      {"rejection", false, [](Termination& t) { t.end_program(kExitRejected); }, false},
      {"hang-up", false, [](Termination& t) { t.hung_up(); }, false},
      {"signal", false, [](Termination& t) { t.end_by_signal(SIGTERM); }, false},
      {"fatal report, redirected", true, [](Termination&) { raise_error(err::kFileNotFound); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.streams_redirected, c.streams_redirected, "k");
    EXPECT_EQ(run([&] { c.end(*termination_); }).waited_for_key, c.waited);
  }
}

}  // namespace
}  // namespace veldrask::termination
