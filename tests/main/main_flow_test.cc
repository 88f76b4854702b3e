/*
 * Drives main_flow from the typed base name to the exit code, then checks what a user would be
 * left with: the screen rows, the redirected output and the files. The fixture wires in-memory
 * streams and a file system into fresh RunServices, runs the flow under termination::run_program
 * and keeps the pieces so that a test can inspect them afterwards. A palette therefore has to be
 * added before the run, and the screen and output can be read only after it. The ordering test at
 * the end builds its own wiring, because it must look at the terminal and the flushed output in
 * the middle of a run.
 */
#include "main/main_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_streams.h"
#include "fakes/fake_terminal.h"
#include "support/dialogue.h"
#include "support/palettes.h"
#include "termination/termination.h"

namespace veldrask {
namespace {

// One whole run of the program in the folder /WORK of an in-memory file
// system, with standard input and output replaced by a FakeStreams and the
// screen kept in memory.
class MainFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { fs_->set_working_directory("/WORK"); }

  // Performs one run and returns its exit code. A carriage return in `input` ends the base name,
  // and a character after it is left for the key wait of a successful run. Streams and services go
  // into members because row() and out() read them once the run is over.
  int run(bool stdout_redirected, std::string input) {
    streams_ = std::make_unique<host::FakeStreams>(true, stdout_redirected, std::move(input));
    services_ = std::make_unique<RunServices>(*streams_, *fs_, nullptr);
    RunServices& services = *services_;
    return termination::run_program(services.termination, [&services] { main_flow(services); }).code;
  }
  // Needs an earlier run(), since services_ is null until then. Trailing blanks are trimmed, so a
  // blank row compares equal to "".
  std::string row(int r) const { return console::row_text_trimmed(services_->console.frame(), r); }
  const std::string& out() const { return streams_->output(); }

  // Members are destroyed in reverse order, so the services go before the streams and the file
  // system they were built on.
  std::unique_ptr<host::FakeFileSystem> fs_ = std::make_unique<host::FakeFileSystem>();
  std::unique_ptr<host::FakeStreams> streams_;
  std::unique_ptr<RunServices> services_;
};

// The column is 40 minus half the length, with halves rounded to the even neighbour: length 7
// gives 36.5 and goes down to 36, length 9 gives 35.5 and goes up to 36.
TEST(TitleColumn, CentresOnColumnFortyWithTiesToEven) {
  EXPECT_EQ(title_column(8), 36);
  EXPECT_EQ(title_column(7), 36);   // 36.5
  EXPECT_EQ(title_column(9), 36);   // 35.5
  EXPECT_EQ(title_column(11), 34);  // 34.5
}

TEST_F(MainFlowTest, SuccessScreenRowByRow) {
  fs_->add_file("/WORK/sunset.pal", testing::sample_palette_text());
  EXPECT_EQ(run(false, "sunset\rx"), termination::kExitConverted);
  const host::Frame& screen = services_->console.frame();
  // The title has 8 letters and starts at column 36, so 35 blanks precede it and 37 follow to fill
  // the 80 columns.
  EXPECT_EQ(console::row_text(screen, 1), std::string(35, ' ') + "VELDRASK" + std::string(37, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen.at(1, c).attribute, 0x4E) << "column " << c;
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), testing::kPromptRow + "sunset");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), testing::done_row("SUNSET.BPA"));
  EXPECT_EQ(row(6), testing::kRenameRow);
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(row(8), testing::kExitRow);
  for (int r = 9; r <= 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  // From row 2 down the attribute is sampled in column 1 alone, whereas the title row is checked
  // across its full width.
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(screen.at(r, 1).attribute, 0x07) << "row " << r;
  EXPECT_EQ(screen.cursor_row, 9);
  EXPECT_EQ(screen.cursor_column, 1);
  EXPECT_FALSE(screen.cursor_visible);
  EXPECT_EQ(fs_->contents("/WORK/SUNSET.BPA"), testing::sample_palette_bytes());
}

TEST_F(MainFlowTest, BatchRunWritesTheDialogueToStandardOutput) {
  fs_->add_file("/WORK/sunset.pal", testing::sample_palette_text());
  EXPECT_EQ(run(true, "sunset\r\n"), termination::kExitConverted);
  EXPECT_EQ(out(), testing::batch_dialogue("sunset", "SUNSET.BPA"));
  EXPECT_EQ(fs_->contents("/WORK/SUNSET.BPA"), testing::sample_palette_bytes());
}

TEST_F(MainFlowTest, RejectedHeaderWritesOneMessageLine) {
  // The text stops after the header, so the version has to be refused before any colour is read.
  fs_->add_file("/WORK/bad.pal", "JASC-PAL\r\n0101\r\n256\r\n");
  EXPECT_EQ(run(false, "bad\r"), termination::kExitRejected);
  EXPECT_EQ(row(4), "ERROR! Incorrect version.");
  EXPECT_EQ(row(5), "");
  EXPECT_FALSE(fs_->exists("/WORK/BAD.BPA"));
}

TEST_F(MainFlowTest, MissingPaletteGivesTheFatalReport) {
  EXPECT_EQ(run(true, "nothere\r"), err::kFileNotFound);
  const std::string tail = "nothere\r\n\r\nFile not found in module JASC     at address 0F3A:00C2\r\n";
  // Without this check a shorter output would make the unsigned subtraction below wrap around.
  ASSERT_GE(out().size(), tail.size());
  EXPECT_EQ(out().substr(out().size() - tail.size()), tail);
}

TEST_F(MainFlowTest, FatalReportOnTheScreenFollowsTheCursor) {
  EXPECT_EQ(run(false, "nothere\r"), err::kFileNotFound);
  // The name is entered on row 3, which leaves the cursor on row 4. The report first ends that
  // row, so its text lands on row 5 and the cursor on row 6.
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "File not found in module JASC     at address 0F3A:00C2");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(services_->console.cursor_row(), 6);
  EXPECT_EQ(services_->console.cursor_column(), 1);
}

TEST_F(MainFlowTest, OutputFailureIsReportedBelowTheAnnouncement) {
  fs_->add_file("/WORK/sunset.pal", testing::sample_palette_text());
  fs_->add_file("/WORK/SUNSET.BPA", "keep");
  fs_->set_mode("/WORK/SUNSET.BPA", 0444);
  EXPECT_EQ(run(false, "sunset\r"), err::kPathFileAccessError);
  EXPECT_EQ(row(5), testing::done_row("SUNSET.BPA"));
  EXPECT_EQ(row(8), "");
  // The announcement has already moved the cursor to row 8 when the write fails; the report leaves
  // that row blank and appears on row 9, where a successful run would have shown the exit row on
  // row 8.
  EXPECT_EQ(row(9), "Path/File access error in module JASC     at address 0F3A:0137");
  EXPECT_EQ(fs_->contents("/WORK/SUNSET.BPA"), "keep");
}

TEST_F(MainFlowTest, ComponentErrorEndsTheRunWithItsNumber) {
  std::string palette = testing::sample_palette_text();
  // Searching with both line ends matches a whole colour line, not the tail of one such as "10 0
  // 255". The offset of 2 skips the leading line end, and the 7 characters replaced put a
  // component at 256, one above the largest byte value.
  palette.replace(palette.find("\r\n0 0 255\r\n") + 2, 7, "256 0 0");
  fs_->add_file("/WORK/p.pal", palette);
  EXPECT_EQ(run(true, "p\r"), err::kIllegalFunctionCall);
  EXPECT_NE(out().find("\r\nIllegal function call in module JASC     at address 0F3A:00C2\r\n"), std::string::npos);
  EXPECT_FALSE(fs_->exists("/WORK/P.BPA"));
}

// There is no carriage return, so the input ends while the name is still being read, and the
// report carries a different address from that of a palette that fails to load.
TEST_F(MainFlowTest, InputRunningOutBeforeTheNameEnds) {
  EXPECT_EQ(run(true, "sunset"), err::kInputPastEndOfFile);
  EXPECT_NE(out().find("Input past end of file in module JASC     at address 0F3A:00B1"), std::string::npos);
}

TEST_F(MainFlowTest, LowerCaseNameIsShownUpperCased) {
  // The mixed-case file name shows that the palette is found whatever the case of the typed name.
  fs_->add_file("/WORK/Pal1.pal", testing::sample_palette_text());
  EXPECT_EQ(run(false, "pal1\r "), termination::kExitConverted);
  EXPECT_EQ(row(5), testing::done_row("PAL1.BPA"));
  EXPECT_TRUE(fs_->exists("/WORK/PAL1.BPA"));
}

// Standard output whose bytes are kept apart from what has been flushed.
class BufferedStreams final : public host::FakeStreams {
 public:
  using FakeStreams::FakeStreams;
  // Takes a snapshot of all output so far. Text written later shows in output() but not in
  // flushed() until the next flush.
  void flush_stdout() override {
    FakeStreams::flush_stdout();
    flushed_ = output();
  }
  const std::string& flushed() const { return flushed_; }

 private:
  std::string flushed_;
};

// A file system that tells when a file is first opened or made for output.
class WatchedFileSystem final : public host::FileSystem {
 public:
  WatchedFileSystem(host::FileSystem& inner, std::function<void()> on_output)
      : inner_(inner), on_output_(std::move(on_output)) {}

  // Lookups and reads pass through without firing the callback, because the palette is found and
  // loaded before the report lines exist.
  host::Result<std::string> current_directory(char drive) override { return inner_.current_directory(drive); }
  host::Result<std::string> working_directory() override { return inner_.working_directory(); }
  host::Result<std::vector<std::string>> list_directory(const std::string& path) override {
    return inner_.list_directory(path);
  }
  host::Result<host::FileStatus> status(const std::string& path) override { return inner_.status(path); }
  host::Result<host::Handle> open_for_reading(const std::string& path) override {
    return inner_.open_for_reading(path);
  }
  host::Result<host::Handle> open_for_writing(const std::string& path) override {
    // The callback comes before the forwarded call, so it sees the state before the file can be
    // created or changed.
    output_begins();
    return inner_.open_for_writing(path);
  }
  host::Result<host::Handle> open_for_update(const std::string& path) override {
    output_begins();
    return inner_.open_for_update(path);
  }
  host::Result<host::OutputEntry> output_entry(const std::string& path) override {
    output_begins();
    return inner_.output_entry(path);
  }
  host::Result<host::Temporary> create_temporary(const std::string& path, bool private_mode) override {
    // A temporary counts as the start of output too, so the order is checked whichever way the
    // writer makes its file.
    output_begins();
    return inner_.create_temporary(path, private_mode);
  }
  host::Fault copy_properties(host::Handle temporary, const std::string& from) override {
    return inner_.copy_properties(temporary, from);
  }
  host::Fault publish(const host::Temporary& temporary, const std::string& target, bool over_existing) override {
    return inner_.publish(temporary, target, over_existing);
  }
  host::Fault remove(const std::string& path) override { return inner_.remove(path); }
  host::Result<std::size_t> read(host::Handle handle, std::span<std::uint8_t> buffer) override {
    return inner_.read(handle, buffer);
  }
  host::Result<std::size_t> write(host::Handle handle, std::span<const std::uint8_t> bytes) override {
    return inner_.write(handle, bytes);
  }
  host::Result<std::size_t> read_at(host::Handle handle, std::uint64_t offset,
                                    std::span<std::uint8_t> buffer) override {
    return inner_.read_at(handle, offset, buffer);
  }
  host::Result<std::size_t> write_at(host::Handle handle, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) override {
    return inner_.write_at(handle, offset, bytes);
  }
  host::Fault cut_at(host::Handle handle, std::uint64_t size) override { return inner_.cut_at(handle, size); }
  host::Result<std::uint64_t> size_of(host::Handle handle) override { return inner_.size_of(handle); }
  host::Fault close(host::Handle handle) override { return inner_.close(handle); }
  host::Result<bool> is_character_device(host::Handle handle) override { return inner_.is_character_device(handle); }

 private:
  // Fires once. A later call would overwrite the captured rows with those of a screen that has
  // moved on. The callback is cleared after it returns, not while it is still running.
  void output_begins() {
    if (on_output_) on_output_();
    on_output_ = nullptr;
  }

  host::FileSystem& inner_;
  std::function<void()> on_output_;
};

std::string shown_row(const host::Frame& frame, int row) {
  std::string text;
  for (int c = 1; c <= host::kScreenColumns; ++c) text += static_cast<char>(frame.at(row, c).code);
  // On a blank row find_last_not_of returns npos, and adding 1 wraps to 0, which gives an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The report lines reach the terminal, and a redirected standard output,
// before the writer touches the output file.
TEST(MainFlowOrder, ReportLinesAreShownBeforeTheOutputFileIsMade) {
  for (const bool stdout_redirected : {false, true}) {
    SCOPED_TRACE(stdout_redirected ? "standard output redirected" : "standard output on the screen");
    host::FakeFileSystem fs;
    fs.add_file("/WORK/sunset.pal", testing::sample_palette_text());
    fs.set_working_directory("/WORK");
    BufferedStreams streams(true, stdout_redirected, "sunset\rx");
    host::FakeTerminal terminal;
    // These start empty, so the expectations below fail if the callback never fires.
    std::string done_row, rename_row, flushed;
    WatchedFileSystem watched(fs, [&] {
      done_row = shown_row(terminal.shown(), 5);
      rename_row = shown_row(terminal.shown(), 6);
      flushed = streams.flushed();
    });
    RunServices services(streams, watched, &terminal);
    EXPECT_EQ(termination::run_program(services.termination, [&services] { main_flow(services); }).code,
              termination::kExitConverted);
    ASSERT_TRUE(fs.exists("/WORK/SUNSET.BPA"));
    const std::string lines = testing::done_row("SUNSET.BPA") + "\r\n" + testing::kRenameRow + "\r\n";
    if (stdout_redirected) {
      // Looks in the flushed bytes, since lines still held in the buffer would not have reached
      // the reader of a redirected output.
      EXPECT_NE(flushed.find(lines), std::string::npos) << flushed;
    } else {
      EXPECT_EQ(done_row, testing::done_row("SUNSET.BPA"));
      EXPECT_EQ(rename_row, testing::kRenameRow);
    }
  }
}

// Enter alone gives an empty base name, which ends as a bad file name, not as a missing file.
TEST_F(MainFlowTest, EmptyBaseNameIsABadFileName) { EXPECT_EQ(run(true, "\r"), err::kBadFileName); }

}  // namespace
}  // namespace veldrask
