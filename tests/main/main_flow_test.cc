#include "main/main_flow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "error/numbered_error.h"
#include "fakes/fake_streams.h"
#include "host/file_system.h"
#include "support/palettes.h"
#include "support/temp_dir.h"
#include "termination/termination.h"

namespace veldrask {
namespace {

// One whole run of the program in a temporary folder, with standard input
// and output replaced by a FakeStreams and the screen kept in memory.
class MainFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { fs_ = host::make_host_file_system(); }

  int run(bool stdout_redirected, std::string input) {
    streams_ = std::make_unique<host::FakeStreams>(true, stdout_redirected, std::move(input));
    runtime_ = std::make_unique<Runtime>(*streams_, *fs_, nullptr);
    Runtime& rt = *runtime_;
    return termination::run_program(rt.termination, [&rt] { main_flow(rt); }).code;
  }
  std::string row(int r) const { return runtime_->console.screen().row_text_trimmed(r); }
  const std::string& out() const { return streams_->output(); }

  testing::TempDir dir_;
  testing::ScopedWorkingDirectory in_dir_{dir_.path()};
  std::unique_ptr<host::FileSystem> fs_;
  std::unique_ptr<host::FakeStreams> streams_;
  std::unique_ptr<Runtime> runtime_;
};

TEST(TitleColumn, CentresOnColumnFortyWithTiesToEven) {
  EXPECT_EQ(title_column(8), 36);
  EXPECT_EQ(title_column(7), 36);   // 36.5
  EXPECT_EQ(title_column(9), 36);   // 35.5
  EXPECT_EQ(title_column(11), 34);  // 34.5
}

TEST_F(MainFlowTest, SuccessScreenRowByRow) {
  dir_.write("sunset.pal", testing::sample_palette_text());
  EXPECT_EQ(run(false, "sunset\rx"), termination::kExitConverted);
  const console::Screen& screen = runtime_->console.screen();
  EXPECT_EQ(screen.row_text(1), std::string(35, ' ') + "VELDRASK" + std::string(37, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen.cell(1, c).attribute, 0x4E) << "column " << c;
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), " JASC palette filename (without extention)? sunset");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), " Done, Saved as SUNSET.BPA");
  EXPECT_EQ(row(6), " Rename it to BLOOD.PAL before adding it to the BLOOD.RFF");
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(row(8), " Press any key to exit...");
  for (int r = 9; r <= 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(screen.cell(r, 1).attribute, 0x07) << "row " << r;
  EXPECT_EQ(screen.row(), 9);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(dir_.read("SUNSET.BPA"), testing::sample_palette_bytes());
}

TEST_F(MainFlowTest, BatchRunWritesTheDialogueToStandardOutput) {
  dir_.write("sunset.pal", testing::sample_palette_text());
  EXPECT_EQ(run(true, "sunset\r\n"), termination::kExitConverted);
  const std::string expected = std::string(80, ' ') + "\r\n" + std::string(35, ' ') + "VELDRASK\r\n\r\n" +
                               " JASC palette filename (without extention)? sunset\r\n\r\n" +
                               " Done, Saved as SUNSET.BPA\r\n" +
                               " Rename it to BLOOD.PAL before adding it to the BLOOD.RFF\r\n\r\n" +
                               " Press any key to exit...\r\n";
  EXPECT_EQ(out(), expected);
  EXPECT_EQ(dir_.read("SUNSET.BPA"), testing::sample_palette_bytes());
}

TEST_F(MainFlowTest, RejectedHeaderWritesOneMessageLine) {
  dir_.write("bad.pal", "JASC-PAL\r\n0101\r\n256\r\n");
  EXPECT_EQ(run(false, "bad\r"), termination::kExitRejected);
  EXPECT_EQ(row(4), "ERROR! Incorrect version.");
  EXPECT_EQ(row(5), "");
  EXPECT_FALSE(dir_.exists("BAD.BPA"));
}

TEST_F(MainFlowTest, MissingPaletteGivesTheFatalReport) {
  EXPECT_EQ(run(true, "nothere\r"), err::kFileNotFound);
  const std::string tail = "nothere\r\n\r\nFile not found in module JASC     at address 0F3A:00C2\r\n";
  ASSERT_GE(out().size(), tail.size());
  EXPECT_EQ(out().substr(out().size() - tail.size()), tail);
}

TEST_F(MainFlowTest, FatalReportOnTheScreenFollowsTheCursor) {
  EXPECT_EQ(run(false, "nothere\r"), err::kFileNotFound);
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "File not found in module JASC     at address 0F3A:00C2");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(runtime_->console.screen().row(), 6);
  EXPECT_EQ(runtime_->console.screen().column(), 1);
}

TEST_F(MainFlowTest, OutputFailureIsReportedBelowTheAnnouncement) {
  dir_.write("sunset.pal", testing::sample_palette_text());
  dir_.write("SUNSET.BPA", "keep");
  dir_.make_read_only("SUNSET.BPA");
  EXPECT_EQ(run(false, "sunset\r"), err::kPathFileAccessError);
  EXPECT_EQ(row(5), " Done, Saved as SUNSET.BPA");
  EXPECT_EQ(row(8), "");
  EXPECT_EQ(row(9), "Path/File access error in module JASC     at address 0F3A:0137");
  EXPECT_EQ(dir_.read("SUNSET.BPA"), "keep");
}

TEST_F(MainFlowTest, ComponentErrorEndsTheRunWithItsNumber) {
  std::string palette = testing::sample_palette_text();
  palette.replace(palette.find("\r\n0 0 255\r\n") + 2, 7, "256 0 0");
  dir_.write("p.pal", palette);
  EXPECT_EQ(run(true, "p\r"), err::kIllegalFunctionCall);
  EXPECT_NE(out().find("\r\nIllegal function call in module JASC     at address 0F3A:00C2\r\n"),
            std::string::npos);
  EXPECT_FALSE(dir_.exists("P.BPA"));
}

TEST_F(MainFlowTest, InputRunningOutBeforeTheNameEnds) {
  EXPECT_EQ(run(true, "sunset"), err::kInputPastEndOfFile);
  EXPECT_NE(out().find("Input past end of file in module JASC     at address 0F3A:00B1"),
            std::string::npos);
}

TEST_F(MainFlowTest, LowerCaseNameIsShownUpperCased) {
  dir_.write("Pal1.pal", testing::sample_palette_text());
  EXPECT_EQ(run(false, "pal1\r "), termination::kExitConverted);
  EXPECT_EQ(row(5), " Done, Saved as PAL1.BPA");
  EXPECT_TRUE(dir_.exists("PAL1.BPA"));
}

TEST_F(MainFlowTest, EmptyBaseNameIsABadFileName) {
  EXPECT_EQ(run(true, "\r"), err::kBadFileName);
}

}  // namespace
}  // namespace veldrask
