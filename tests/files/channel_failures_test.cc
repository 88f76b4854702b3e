// Channels over the in-memory file system: the host's failures and the
// calls the channels make.
#include <cerrno>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "support/errors.h"
#include "support/printers.h"

namespace veldrask::files {
namespace {

using host::FsCall;

using veldrask::testing::error_of;

constexpr Mode kInput = Mode::input;
constexpr Mode kOutput = Mode::output;

class ChannelFailuresTest : public ::testing::Test {
 protected:
  ChannelFailuresTest() { fs_.set_working_directory("/WORK"); }

  void open(std::string_view name, int channel, Mode mode) { channels_.open_channel(name, channel, mode); }
  int open_error(std::string_view name, int channel, Mode mode) {
    return error_of([&] { open(name, channel, mode); });
  }
  int read_byte(int channel) { return channels_.read_channel_byte(*channels_.find_channel(channel)); }

  host::FakeFileSystem fs_;
  Channels channels_{fs_};
  const std::string palette_ = std::string(768, 'p');
};

TEST_F(ChannelFailuresTest, SevenHundredSeventyBytesCostTwoWritesAndTheEmptying) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'));
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, palette_);
  EXPECT_EQ(fs_.write_sizes(), std::vector<std::size_t>{512});
  EXPECT_EQ(fs_.calls(FsCall::truncate), 1);
  channels_.close_channels({2});
  EXPECT_EQ(fs_.write_sizes(), (std::vector<std::size_t>{512, 258}));
  EXPECT_EQ(fs_.calls(FsCall::truncate), 1);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), palette_ + "\r\n");
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(ChannelFailuresTest, MissingOutputIsCreatedClosedAndOpenedAgain) {
  open("new.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::open), 2);
  EXPECT_EQ(fs_.calls(FsCall::create), 1);
  EXPECT_EQ(fs_.open_handles(), 1u);
  EXPECT_TRUE(fs_.exists("/WORK/NEW.BPA"));
  channels_.close_all_channels();
  EXPECT_TRUE(fs_.write_sizes().empty());
  EXPECT_EQ(fs_.calls(FsCall::truncate), 1);   // the pending emptying still happens
}

TEST_F(ChannelFailuresTest, ReadOnlyIsRefusedEvenWhereTheHostWouldAllowIt) {
  // The fake, like a superuser, would open this file for writing.
  fs_.add_file("/WORK/LOCKED.BPA", "keep", 0444);
  fs_.add_directory("/WORK/DIR.BPA");
  EXPECT_EQ(open_error("locked.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_EQ(open_error("dir.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_EQ(fs_.calls(FsCall::open), 0);
  EXPECT_EQ(fs_.contents("/WORK/LOCKED.BPA"), "keep");
}

TEST_F(ChannelFailuresTest, DiskFullAtTheFirstWrite) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'));
  fs_.limit_disk(300);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, palette_); }), err::kDiskFull);
  // The channel is closed and gone; the emptied file holds what the disk took.
  EXPECT_EQ(channels_.find_channel(2), nullptr);
  EXPECT_EQ(fs_.open_handles(), 0u);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(300, 'p'));
  EXPECT_EQ(error_of([&] { channels_.close_all_channels(); }), 0);
}

TEST_F(ChannelFailuresTest, DiskFullAtTheSecondWriteDuringTheClose) {
  fs_.limit_disk(600);
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, palette_);
  EXPECT_EQ(error_of([&] { channels_.close_channels({2}); }), err::kDiskFull);
  EXPECT_EQ(channels_.find_channel(2), nullptr);
  EXPECT_EQ(fs_.open_handles(), 0u);
  EXPECT_EQ(fs_.write_sizes(), (std::vector<std::size_t>{512, 258}));
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(600, 'p'));
}

TEST_F(ChannelFailuresTest, DiskThatTakesNothingAndWritesRefusedAsTooBig) {
  for (const host::Fault error : {host::Fault::kNoSpace, host::Fault::kNoSpace, host::Fault::kTooLarge}) {
    SCOPED_TRACE(error);
    fs_.fail(FsCall::write, 1, error);
    open("sunset.bpa", 2, kOutput);
    channels_.write_line_to_channel(2, "short");
    EXPECT_EQ(error_of([&] { channels_.close_all_channels(); }), err::kDiskFull);
    EXPECT_FALSE(channels_.any_open());
  }
  // A short count from a write call is a full disk too, at any flush.
  fs_.short_write(1, 511);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, palette_); }), err::kDiskFull);
  EXPECT_FALSE(channels_.any_open());
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(ChannelFailuresTest, FailedWriteKeepsTheChannelOpenWithItsBytesLost) {
  fs_.fail(FsCall::write, 1, host::Fault::kIoError);
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, std::string(510, 'p'));   // fills the buffer exactly
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, "q"); }), err::kDeviceIoError);
  ChannelRecord* record = channels_.find_channel(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->buffer_index, 0u);   // the flush emptied the buffer; "q" never got in
  // The ending's close writes nothing of the lost bytes.
  channels_.close_all_channels();
  EXPECT_EQ(fs_.write_sizes(), (std::vector<std::size_t>{512}));
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), "");
}

TEST_F(ChannelFailuresTest, FailedFlushOrCloseDuringTheCloseReleasesTheChannelFirst) {
  const struct {
    FsCall call;
    host::Fault error;
    int expected;
  } cases[] = {
      {FsCall::write, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::write, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::write, host::Fault::kWriteProtected, err::kPermissionDenied},
      {FsCall::truncate, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::close, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::close, host::Fault::kNoSpace, err::kDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    open("a.bpa", 1, kOutput);
    open("b.bpa", 2, kOutput);
    channels_.write_line_to_channel(1, "a");
    fs_.fail(c.call, 1, c.error);
    EXPECT_EQ(error_of([&] { channels_.close_all_channels(); }), c.expected);
    // Channel 1 failed and is gone; the ending, run again, closes the rest.
    EXPECT_EQ(channels_.find_channel(1), nullptr);
    EXPECT_NE(channels_.find_channel(2), nullptr);
    EXPECT_EQ(error_of([&] { channels_.close_all_channels(); }), 0);
    EXPECT_EQ(fs_.open_handles(), 0u);
  }
}

TEST_F(ChannelFailuresTest, FailedEmptyingLosesTheBufferAndWritesNothingLater) {
  fs_.add_file("/WORK/SUNSET.BPA", "old");
  fs_.fail(FsCall::truncate, 1, host::Fault::kIoError);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, palette_); }), err::kDeviceIoError);
  channels_.close_all_channels();
  EXPECT_TRUE(fs_.write_sizes().empty());
  EXPECT_EQ(fs_.calls(FsCall::truncate), 1);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), "old");
}

TEST_F(ChannelFailuresTest, ReadErrors) {
  fs_.add_file("/WORK/X.PAL", std::string(600, 'x'));
  const struct {
    host::Fault error;
    int expected;
  } cases[] = {
      {host::Fault::kIoError, err::kDeviceIoError},
      {host::Fault::kBadHandle, err::kPathFileAccessError},
      {host::Fault::kAccessDenied, err::kPathFileAccessError},
      {host::Fault::kLockViolation, err::kPermissionDenied},  // a lock held by another program
      {host::Fault::kNoDevice, err::kDeviceUnavailable},
      {host::Fault::kNotReady, err::kDiskNotReady},
      {host::Fault::kUnknownMedia, err::kDiskMediaError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    open("x.pal", 1, kInput);
    fs_.fail(FsCall::read, 1, c.error);
    EXPECT_EQ(error_of([&] { read_byte(1); }), c.expected);
    // The channel stays open, and the next read works.
    EXPECT_EQ(read_byte(1), 'x');
    channels_.close_all_channels();
  }
}

TEST_F(ChannelFailuresTest, SixHundredBytesAreReadWithTwoCallsThenTheEnd) {
  fs_.add_file("/WORK/X.PAL", std::string(600, 'x'));
  open("x.pal", 1, kInput);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(read_byte(1), 'x');
  EXPECT_EQ(fs_.calls(FsCall::read), 1);
  for (int i = 0; i < 88; ++i) ASSERT_EQ(read_byte(1), 'x');
  EXPECT_EQ(fs_.calls(FsCall::read), 2);
  EXPECT_EQ(read_byte(1), -1);
  EXPECT_EQ(read_byte(1), -1);
  EXPECT_EQ(fs_.calls(FsCall::read), 3);   // the end is remembered, not asked again
}

TEST_F(ChannelFailuresTest, InputOpenFailures) {
  fs_.add_file("/WORK/X.PAL", "x");
  const struct {
    host::Fault error;
    int expected;
  } cases[] = {
      {host::Fault::kAccessDenied, err::kPathFileAccessError},
      {host::Fault::kAccessDenied, err::kPathFileAccessError},
      {host::Fault::kSharingViolation, err::kPermissionDenied},  // a sharing violation
      {host::Fault::kSharingViolation, err::kPermissionDenied},
      {host::Fault::kPathNotFound, err::kPathNotFound},
      {host::Fault::kPathNotFound, err::kPathNotFound},
      {host::Fault::kPathNotFound, err::kPathNotFound},
      {host::Fault::kNotFound, err::kFileNotFound},
      {host::Fault::kTooManyOpen, err::kFileNotFound},  // no free handle
      {host::Fault::kTooManyOpen, err::kFileNotFound},
      {host::Fault::kNoMemory, err::kFileNotFound},
      {host::Fault::kIoError, err::kDeviceIoError},
      {host::Fault::kNoDevice, err::kDeviceUnavailable},
      {host::Fault::kWriteProtected, err::kPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    fs_.fail(FsCall::open, 1, c.error);
    EXPECT_EQ(open_error("x.pal", 1, kInput), c.expected);
    EXPECT_FALSE(channels_.any_open());
  }
  fs_.limit_handles(0);
  EXPECT_EQ(open_error("x.pal", 1, kInput), err::kFileNotFound);
}

TEST_F(ChannelFailuresTest, OutputOpenFailuresLeaveAnExistingFileUnchanged) {
  fs_.add_file("/WORK/OLD.BPA", "old bytes");
  const struct {
    host::Fault error;
    int expected;
  } cases[] = {
      {host::Fault::kAccessDenied, err::kPathFileAccessError},
      {host::Fault::kSharingViolation, err::kPermissionDenied},
      {host::Fault::kPathNotFound, err::kPathNotFound},
      {host::Fault::kTooManyOpen, err::kTooManyFiles},
      {host::Fault::kWriteProtected, err::kPermissionDenied},  // a write-protected disk
      {host::Fault::kIoError, err::kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    fs_.fail(FsCall::open, 1, c.error);
    EXPECT_EQ(open_error("old.bpa", 2, kOutput), c.expected);
    EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
  }
  fs_.limit_handles(0);
  EXPECT_EQ(open_error("old.bpa", 2, kOutput), err::kTooManyFiles);
  EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
}

TEST_F(ChannelFailuresTest, CreateAndSecondOpenFailures) {
  const struct {
    FsCall call;
    int nth;
    host::Fault error;
    int expected;
  } cases[] = {
      {FsCall::create, 1, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::create, 1, host::Fault::kNoSpace, err::kTooManyFiles},  // no room for a folder entry
      {FsCall::create, 1, host::Fault::kNotFound, err::kFileNotFound},
      {FsCall::create, 1, host::Fault::kTooManyOpen, err::kTooManyFiles},
      {FsCall::create, 1, host::Fault::kWriteProtected, err::kPermissionDenied},
      {FsCall::open, 2, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::open, 2, host::Fault::kSharingViolation, err::kPermissionDenied},
      {FsCall::open, 2, host::Fault::kNotFound, err::kFileNotFound},
      {FsCall::open, 2, host::Fault::kTooManyOpen, err::kTooManyFiles},
      {FsCall::open, 2, host::Fault::kPathNotFound, err::kTooManyFiles},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string name = "new" + std::to_string(++made) + ".bpa";
    fs_.fail(c.call, c.nth, c.error);
    EXPECT_EQ(open_error(name, 2, kOutput), c.expected);
    EXPECT_FALSE(channels_.any_open());
    EXPECT_EQ(fs_.open_handles(), 0u);
  }
}

TEST_F(ChannelFailuresTest, FileMadeByAnotherProgramMeanwhileIsOpened) {
  // The first open misses the file, which is there by the time it is made.
  fs_.add_file("/WORK/NEW.BPA", "theirs");
  fs_.fail(FsCall::open, 1, host::Fault::kNotFound);
  open("new.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::create), 1);
  EXPECT_NE(channels_.find_channel(2), nullptr);
}

TEST_F(ChannelFailuresTest, DeviceQueryFailureClosesTheHandle) {
  fs_.add_file("/WORK/X.PAL", "x");
  fs_.fail(FsCall::device_query, 1, host::Fault::kIoError);
  EXPECT_EQ(open_error("x.pal", 1, kInput), err::kDeviceIoError);
  EXPECT_EQ(fs_.open_handles(), 0u);
  fs_.add_character_device("/DEV/TTY");
  EXPECT_EQ(open_error("\\dev\\tty", 1, kInput), err::kDeviceUnavailable);
  EXPECT_EQ(open_error("\\dev\\tty", 1, kOutput), err::kDeviceUnavailable);
  EXPECT_EQ(fs_.open_handles(), 0u);
}

}  // namespace
}  // namespace veldrask::files
