// Channels on the real file system, in a temporary working directory: what
// the host's own files and folders do (missing ones, a file replaced, one
// that may not be written). What holds for POSIX hosts alone is in
// channels_posix_test.cc; the channels' own checks and bytes, over the
// in-memory file system, are in channel_checks_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "files/files.h"
#include "host/file_system.h"
#include "support/errors.h"
#include "support/host_file_system.h"
#include "support/temp_dir.h"

namespace veldrask::files {
namespace {

using veldrask::testing::error_of;

constexpr Mode kInput = Mode::kInput;
constexpr Mode kOutput = Mode::kOutput;

class ChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override { channels_ = std::make_unique<Channels>(*fs_); }
  void TearDown() override { channels_.reset(); }

  void open(std::string_view name, int channel, Mode mode) { channels_->open_channel(name, channel, mode); }
  // Every byte of an input channel up to its end.
  std::string read_all(int channel) {
    ChannelRecord* record = channels_->find_channel(channel);
    std::string out;
    for (int b; (b = channels_->read_channel_byte(*record)) >= 0;) out.push_back(static_cast<char>(b));
    return out;
  }
  std::vector<std::string> names() const { return dir_.names(); }

  testing::TempDir dir_;
  testing::ScopedWorkingDirectory in_dir_{dir_.path()};
  std::unique_ptr<host::FileSystem> fs_ = testing::make_host_file_system();
  std::unique_ptr<Channels> channels_;
};

TEST_F(ChannelsTest, InputOfMissingFileOrFolder) {
  EXPECT_EQ(error_of([&] { open("sunset.pal", 1, kInput); }), err::kFileNotFound);
  EXPECT_EQ(error_of([&] { open("nodir\\sunset.pal", 1, kInput); }), err::kPathNotFound);
  EXPECT_EQ(error_of([&] { open("Q:\\sunset.pal", 1, kInput); }), err::kPathNotFound);
  EXPECT_EQ(error_of([&] { open("Q:\\sunset.pal", 2, kOutput); }), err::kPathNotFound);
  EXPECT_EQ(error_of([&] { open("nodir\\sunset.bpa", 2, kOutput); }), err::kPathNotFound);
  EXPECT_FALSE(channels_->any_open());
  EXPECT_TRUE(names().empty());
}

TEST_F(ChannelsTest, OutputFileAppearsAtTheCloseWithTheFullNamesSpelling) {
  open("sunset.bpa", 2, kOutput);
  EXPECT_FALSE(dir_.exists("SUNSET.BPA"));
  channels_->close_channels({2});
  EXPECT_EQ(dir_.read("SUNSET.BPA"), "");
  EXPECT_EQ(names(), std::vector<std::string>{"SUNSET.BPA"});
}

TEST_F(ChannelsTest, ExistingOutputKeepsItsBytesUntilTheClose) {
  dir_.write("sunset.bpa", std::string(2000, 'o'));
  open("SUNSET.BPA", 2, kOutput);
  const std::string text(768, 'x');
  channels_->write_line_to_channel(2, text);
  // The 513th byte made the first flush, into a temporary file.
  EXPECT_EQ(dir_.read("sunset.bpa"), std::string(2000, 'o'));
  channels_->close_channels({2});
  EXPECT_EQ(dir_.read("sunset.bpa"), text + "\r\n");
  // The existing file, matched ignoring case, was the one replaced.
  EXPECT_EQ(names(), std::vector<std::string>{"sunset.bpa"});
}

TEST_F(ChannelsTest, OpenedAndClosedWithoutWritingLeavesTheFileEmpty) {
  dir_.write("old.bpa", "old bytes");
  open("old.bpa", 2, kOutput);
  channels_->close_all_channels();
  EXPECT_EQ(dir_.read("old.bpa"), "");
}

TEST_F(ChannelsTest, ReadOnlyFileAndFolderAreRefusedForOutputAndStayUnchanged) {
  // This holds for every user, the superuser included.
  dir_.write("locked.bpa", "keep me");
  dir_.make_read_only("locked.bpa");
  EXPECT_EQ(error_of([&] { open("locked.bpa", 2, kOutput); }), err::kPathFileAccessError);
  EXPECT_EQ(dir_.read("locked.bpa"), "keep me");
  std::filesystem::create_directory(dir_.file("folder.bpa"));
  EXPECT_EQ(error_of([&] { open("folder.bpa", 2, kOutput); }), err::kPathFileAccessError);
  EXPECT_FALSE(channels_->any_open());
  // Reading a read-only file is fine.
  open("locked.bpa", 1, kInput);
  EXPECT_EQ(read_all(1), "keep me");
}

TEST_F(ChannelsTest, FolderIsNoInputFile) {
  std::filesystem::create_directory(dir_.file("folder.pal"));
  EXPECT_EQ(error_of([&] { open("folder.pal", 1, kInput); }), err::kPathFileAccessError);
}

}  // namespace
}  // namespace veldrask::files
