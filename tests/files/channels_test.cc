// Channels on the real file system, in a temporary working directory. What
// holds for POSIX hosts alone is in channels_posix_test.cc.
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
  // The 513th byte made the first flush, into a file beside the old one.
  EXPECT_EQ(dir_.read("sunset.bpa"), std::string(2000, 'o'));
  EXPECT_EQ(names().size(), 2u);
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

TEST_F(ChannelsTest, LongLinesAndLineEndsAreStoredAsTheyAre) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i % 256));
  open("long.bpa", 2, kOutput);
  channels_->write_line_to_channel(2, text);
  channels_->write_line_to_channel(2, "");
  channels_->close_channels({2});
  EXPECT_EQ(dir_.read("LONG.BPA"), text + "\r\n\r\n");   // no line end inserted, no 1Ah appended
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

TEST_F(ChannelsTest, DeviceNamesAreUnavailable) {
  // The device form is refused before the channel number is looked at.
  for (const char* name : {"KYBD:", "scrn:", "Cons:", "COM1:", "COM2:", "LPT1:", "LPT2:", "LPT3:",
                           "PIPE:", "pipe:x"}) {
    EXPECT_EQ(error_of([&] { open(name, 0, kInput); }), err::kDeviceUnavailable) << name;
  }
  EXPECT_FALSE(channels_->any_open());
}

TEST_F(ChannelsTest, OpeningChecksInTheirOrder) {
  dir_.write("a.pal", "a");
  EXPECT_EQ(error_of([&] { open("", 0, kInput); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { open("a+.pal", 0, kInput); }), err::kBadFileName);   // the name before the number
  EXPECT_EQ(error_of([&] { open("*.pal", 0, kInput); }), err::kBadFileName);
  EXPECT_EQ(error_of([&] { open("a.pal", 0, kInput); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { open("a.pal", 256, kInput); }), err::kBadFileNameOrNumber);
  open("a.pal", 255, kInput);
  EXPECT_EQ(error_of([&] { open("missing.pal", 255, kInput); }), err::kFileAlreadyOpen);
  // One file may be read on two channels, but not written while open.
  open("A.PAL", 1, kInput);
  EXPECT_EQ(error_of([&] { open(".\\a.pal", 2, kOutput); }), err::kFileAlreadyOpen);
  EXPECT_EQ(read_all(1), "a");
  EXPECT_EQ(read_all(255), "a");
  channels_->close_channels({1, 255});
  open("a.pal", 2, kOutput);
  EXPECT_EQ(error_of([&] { open("a.pal", 3, kOutput); }), err::kFileAlreadyOpen);
}

TEST_F(ChannelsTest, WriteAndCloseChecks) {
  dir_.write("in.pal", "x");
  open("in.pal", 1, kInput);
  EXPECT_EQ(error_of([&] { channels_->write_line_to_channel(1, "x"); }), err::kBadFileMode);
  EXPECT_EQ(error_of([&] { channels_->write_line_to_channel(3, "x"); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { channels_->write_line_to_channel(0, "x"); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { channels_->write_line_to_channel(256, "x"); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { channels_->close_channels({3, 0, 256}); }), 0);
  EXPECT_NE(channels_->find_channel(1), nullptr);
  channels_->close_channels({});   // no number: every channel
  EXPECT_FALSE(channels_->any_open());
}

TEST_F(ChannelsTest, ByteOneAIsTheEndAndTheEndStays) {
  dir_.write("mark.pal", "AB\x1a" "CD");
  open("mark.pal", 1, kInput);
  ChannelRecord& record = *channels_->find_channel(1);
  EXPECT_EQ(channels_->read_channel_byte(record), 0x41);
  EXPECT_EQ(channels_->read_channel_byte(record), 0x42);
  EXPECT_EQ(channels_->read_channel_byte(record), -1);
  EXPECT_EQ(channels_->read_channel_byte(record), -1);
  EXPECT_TRUE(record.end_of_file);
}

TEST_F(ChannelsTest, UnreadGivesTheByteAgainAcrossTheBufferEdge) {
  std::string bytes(512, 'a');
  bytes += "bc";
  dir_.write("edge.pal", bytes);
  open("edge.pal", 1, kInput);
  ChannelRecord& record = *channels_->find_channel(1);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(channels_->read_channel_byte(record), 'a');
  EXPECT_EQ(channels_->read_channel_byte(record), 'b');   // the second buffer
  channels_->unread_channel_byte(record);
  EXPECT_EQ(channels_->read_channel_byte(record), 'b');
  EXPECT_EQ(channels_->read_channel_byte(record), 'c');
  EXPECT_EQ(channels_->read_channel_byte(record), -1);
}

}  // namespace
}  // namespace veldrask::files
