// Channels over the in-memory file system: the checks of opening, writing
// and closing in their order, what missing and existing files and folders
// do to an open, and the bytes as they are stored and read. The host's own
// answers for those files and folders are in the tests of each host's file
// system; what holds for POSIX hosts alone on the real disk is in
// channels_posix_test.cc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "files/channels_fixture.h"
#include "files/files.h"
#include "support/errors.h"

namespace veldrask::files {
namespace {

using veldrask::testing::error_of;

using ChannelChecksTest = ChannelsTest;

TEST_F(ChannelChecksTest, LongLinesAndLineEndsAreStoredAsTheyAre) {
  std::string text;
  // 1000 bytes run through every byte value, 0Dh, 0Ah and 1Ah among them, and overfill the
  // 512-byte buffer, so part is written before the close.
  for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i % 256));
  open("long.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, text);
  channels_.write_line_to_channel(2, "");
  channels_.close_channels({2});
  EXPECT_EQ(fs_.contents("/WORK/LONG.BPA"), text + "\r\n\r\n");  // no line end inserted, no 1Ah appended
}

TEST_F(ChannelChecksTest, DeviceNamesAreUnavailable) {
  // The device form is refused before the channel number is looked at.
  for (const char* name : {"KYBD:", "scrn:", "Cons:", "COM1:", "COM2:", "LPT1:", "LPT2:", "LPT3:", "PIPE:", "pipe:x"}) {
    // Channel 0 would give kBadFileNameOrNumber by itself, so this error shows which check came
    // first.
    EXPECT_EQ(error_of([&] { open(name, 0, kInput); }), err::kDeviceUnavailable) << name;
  }
  EXPECT_FALSE(channels_.any_open());
}

TEST_F(ChannelChecksTest, OpeningChecksInTheirOrder) {
  fs_.add_file("/WORK/a.pal", "a");
  EXPECT_EQ(error_of([&] { open("", 0, kInput); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { open("a+.pal", 0, kInput); }), err::kBadFileName);  // the name before the number
  EXPECT_EQ(error_of([&] { open("*.pal", 0, kInput); }), err::kBadFileName);
  // The name is now good and the file exists, which leaves only the number to fail. With 256
  // refused and 255 taken below, 255 is the highest channel.
  EXPECT_EQ(error_of([&] { open("a.pal", 0, kInput); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { open("a.pal", 256, kInput); }), err::kBadFileNameOrNumber);
  open("a.pal", 255, kInput);
  // The file does not exist, yet the error is about the channel: a number in use is refused before
  // the file is looked for.
  EXPECT_EQ(error_of([&] { open("missing.pal", 255, kInput); }), err::kFileAlreadyOpen);
  // One file may be read on two channels, but not written while open.
  open("A.PAL", 1, kInput);
  // Channel 2 is free, so the refusal comes from the file, recognised under another spelling of
  // its path.
  EXPECT_EQ(error_of([&] { open(".\\a.pal", 2, kOutput); }), err::kFileAlreadyOpen);
  EXPECT_EQ(read_all(1), "a");
  EXPECT_EQ(read_all(255), "a");
  channels_.close_channels({1, 255});
  open("a.pal", 2, kOutput);
  EXPECT_EQ(error_of([&] { open("a.pal", 3, kOutput); }), err::kFileAlreadyOpen);
}

// A folder listed because a name's exact spelling is missing is listed once
// for the palette and the binary palette beside it: the second lookup finds
// what the first listing showed (an old binary palette spelled in small
// letters). Once an output is opened the folder may change, and the next
// name lists it anew. A name with its exact spelling needs no listing.
TEST_F(ChannelChecksTest, AFolderIsListedOnceFromOneNameToTheNext) {
  fs_.add_file("/WORK/sunset.pal", "pal");
  fs_.add_file("/WORK/sunset.bpa", "old");
  open("sunset.pal", 1, kInput);
  channels_.close_channels({1});
  EXPECT_EQ(fs_.calls(host::FsCall::kList), 1);
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, "new");
  channels_.close_channels({2});
  EXPECT_EQ(fs_.calls(host::FsCall::kList), 1);
  EXPECT_EQ(fs_.contents("/WORK/sunset.bpa"), "new\r\n");
  EXPECT_FALSE(fs_.exists("/WORK/SUNSET.BPA"));

  fs_.add_file("/WORK/ramp.pal", "ramp");
  open("ramp.pal", 1, kInput);
  EXPECT_EQ(read_all(1), "ramp");
  channels_.close_channels({1});
  EXPECT_EQ(fs_.calls(host::FsCall::kList), 2);
  fs_.add_file("/WORK/EXACT.PAL", "exact");
  open("exact.pal", 1, kInput);
  EXPECT_EQ(fs_.calls(host::FsCall::kList), 2);
}

TEST_F(ChannelChecksTest, InputOfMissingFileOrFolder) {
  EXPECT_EQ(open_error("sunset.pal", 1, kInput), err::kFileNotFound);
  EXPECT_EQ(open_error("nodir\\sunset.pal", 1, kInput), err::kPathNotFound);
  EXPECT_EQ(open_error("Q:\\sunset.pal", 1, kInput), err::kPathNotFound);
  EXPECT_EQ(open_error("Q:\\sunset.pal", 2, kOutput), err::kPathNotFound);
  EXPECT_EQ(open_error("nodir\\sunset.bpa", 2, kOutput), err::kPathNotFound);
  EXPECT_FALSE(channels_.any_open());
  EXPECT_TRUE(fs_.names("/WORK").empty());
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(ChannelChecksTest, OpenedAndClosedWithoutWritingLeavesTheFileEmpty) {
  fs_.add_file("/WORK/old.bpa", "old bytes");
  open("old.bpa", 2, kOutput);
  channels_.close_all_channels();
  EXPECT_EQ(fs_.contents("/WORK/old.bpa"), "");
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"old.bpa"});
}

// The in-memory file system, like a superuser, would write to the read-only
// file: the file layer refuses it itself.
TEST_F(ChannelChecksTest, ReadOnlyFileAndFolderAreRefusedForOutputAndStayUnchanged) {
  fs_.add_file("/WORK/locked.bpa", "keep me", 0444);
  EXPECT_EQ(open_error("locked.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_EQ(fs_.contents("/WORK/locked.bpa"), "keep me");
  fs_.add_directory("/WORK/folder.bpa");
  EXPECT_EQ(open_error("folder.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_FALSE(channels_.any_open());
  EXPECT_EQ(fs_.calls(host::FsCall::kOpen) + fs_.calls(host::FsCall::kCreate), 0);
  // Reading a read-only file is fine.
  open("locked.bpa", 1, kInput);
  EXPECT_EQ(read_all(1), "keep me");
}

TEST_F(ChannelChecksTest, FolderIsNoInputFile) {
  fs_.add_directory("/WORK/folder.pal");
  EXPECT_EQ(open_error("folder.pal", 1, kInput), err::kPathFileAccessError);
  EXPECT_FALSE(channels_.any_open());
}

TEST_F(ChannelChecksTest, WriteAndCloseChecks) {
  fs_.add_file("/WORK/in.pal", "x");
  open("in.pal", 1, kInput);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(1, "x"); }), err::kBadFileMode);
  // Channel 3 is in range but not open, and gets the same error as the impossible 0 and 256.
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(3, "x"); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(0, "x"); }), err::kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(256, "x"); }), err::kBadFileNameOrNumber);
  // Closing is more lenient than writing: the same three numbers are passed over without an error,
  // and channel 1 stays open.
  EXPECT_EQ(error_of([&] { channels_.close_channels({3, 0, 256}); }), 0);
  EXPECT_NE(channels_.find_channel(1), nullptr);
  channels_.close_channels({});  // no number: every channel
  EXPECT_FALSE(channels_.any_open());
}

TEST_F(ChannelChecksTest, ByteOneAIsTheEndAndTheEndStays) {
  // The literal is split because a hex escape takes every hex digit after it, and C and D are hex
  // digits.
  fs_.add_file("/WORK/mark.pal",
               "AB\x1a"
               "CD");
  open("mark.pal", 1, kInput);
  ChannelRecord& record = *channels_.find_channel(1);
  EXPECT_EQ(channels_.read_channel_byte(record), 0x41);
  EXPECT_EQ(channels_.read_channel_byte(record), 0x42);
  EXPECT_EQ(channels_.read_channel_byte(record), -1);
  EXPECT_EQ(channels_.read_channel_byte(record), -1);
  EXPECT_TRUE(record.end_of_file);
}

TEST_F(ChannelChecksTest, UnreadGivesTheByteAgainAcrossTheBufferEdge) {
  // 512 bytes fill the first buffer exactly, so "b" is the first byte of the next one.
  std::string bytes(512, 'a');
  bytes += "bc";
  fs_.add_file("/WORK/edge.pal", bytes);
  open("edge.pal", 1, kInput);
  ChannelRecord& record = *channels_.find_channel(1);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(channels_.read_channel_byte(record), 'a');
  EXPECT_EQ(channels_.read_channel_byte(record), 'b');  // the second buffer
  channels_.unread_channel_byte(record);
  EXPECT_EQ(channels_.read_channel_byte(record), 'b');
  EXPECT_EQ(channels_.read_channel_byte(record), 'c');
  EXPECT_EQ(channels_.read_channel_byte(record), -1);
}

}  // namespace
}  // namespace veldrask::files
