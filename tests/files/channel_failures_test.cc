// Channels over the in-memory file system: the host's failures and the
// calls the channels make.
#include <gtest/gtest.h>
#include <cerrno>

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

constexpr Mode kInput = Mode::kInput;
constexpr Mode kOutput = Mode::kOutput;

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

// The existing file is opened (where a file that may not be written is
// refused), then the bytes go to a temporary file beside it, which takes its
// place at the close: until then the old file is whole.
TEST_F(ChannelFailuresTest, SevenHundredSeventyBytesCostTwoWritesThenTheReplacement) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'), 0640);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::kOpen), 1);
  EXPECT_EQ(fs_.open_handles(), 1u);  // the temporary file only
  channels_.write_line_to_channel(2, palette_);
  EXPECT_EQ(fs_.write_sizes(), std::vector<std::size_t>{512});
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(2000, 'o'));
  channels_.close_channels({2});
  EXPECT_EQ(fs_.write_sizes(), (std::vector<std::size_t>{512, 258}));
  EXPECT_EQ(fs_.calls(FsCall::kTruncate), 0);
  EXPECT_EQ(fs_.calls(FsCall::kRename), 1);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), palette_ + "\r\n");
  EXPECT_EQ(fs_.mode("/WORK/SUNSET.BPA"), 0640u);
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(ChannelFailuresTest, MissingOutputAppearsWhenClosed) {
  open("new.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::kOpen), 1);
  EXPECT_EQ(fs_.calls(FsCall::kCreate), 1);
  EXPECT_EQ(fs_.open_handles(), 1u);
  EXPECT_FALSE(fs_.exists("/WORK/NEW.BPA"));
  channels_.close_all_channels();
  EXPECT_TRUE(fs_.write_sizes().empty());
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"NEW.BPA"});
  EXPECT_EQ(fs_.contents("/WORK/NEW.BPA"), "");
}

// Each call of the replacement failing in turn, over an old file and for a
// new name: the numbered error of that failure, the old file exactly as it
// was (or no file), and no temporary file left.
TEST_F(ChannelFailuresTest, AFailedReplacementLeavesTheOldFileOrNothing) {
  const struct {
    FsCall call;
    int nth;
    host::Fault error;
    int expected;
  } cases[] = {
      {FsCall::kCreate, 1, host::Fault::kNoSpace, err::kTooManyFiles},  // no room for a folder entry
      {FsCall::kCreate, 1, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::kWrite, 1, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::kWrite, 1, host::Fault::kTooLarge, err::kDiskFull},
      {FsCall::kWrite, 2, host::Fault::kNoSpace, err::kDiskFull},
      {FsCall::kWrite, 2, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::kClose, 1, host::Fault::kNoSpace, err::kDiskFull},  // a delayed allocation fails
      {FsCall::kClose, 1, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::kRename, 1, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::kRename, 1, host::Fault::kIoError, err::kDeviceIoError},
  };
  for (const bool old_file : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " #" + std::to_string(c.nth) +
                   (old_file ? " over an old file" : " for a new name"));
      if (old_file) fs_.add_file("/WORK/SUNSET.BPA", std::string(3000, 'o'));
      // An old file's first close is that of the open that checked it.
      fs_.fail(c.call, c.nth + (old_file && c.call == FsCall::kClose ? 1 : 0), c.error);
      const int error = error_of([&] {
        open("sunset.bpa", 2, kOutput);
        channels_.write_line_to_channel(2, palette_);
        channels_.close_channels({2});
      });
      EXPECT_EQ(error, c.expected);
      // The ending closes whatever is left, without an error of its own.
      EXPECT_EQ(error_of([&] { channels_.close_all_channels(); }), 0);
      EXPECT_EQ(fs_.names("/WORK"), old_file ? std::vector<std::string>{"SUNSET.BPA"} : std::vector<std::string>{});
      EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), old_file ? std::string(3000, 'o') : "");
      EXPECT_EQ(fs_.open_handles(), 0u);
      if (fs_.exists("/WORK/SUNSET.BPA")) fs_.remove("/WORK/SUNSET.BPA");
    }
  }
}

// Where no file may be made beside it, a file that may be written is
// written in place, emptied at the first flush.
TEST_F(ChannelFailuresTest, WithoutRoomForATemporaryFileTheFileIsWrittenInPlace) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'));
  fs_.fail(FsCall::kCreate, 1, host::Fault::kAccessDenied);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(2000, 'o'));
  channels_.write_line_to_channel(2, palette_);
  EXPECT_EQ(fs_.calls(FsCall::kTruncate), 1);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(512, 'p'));
  channels_.close_channels({2});
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), palette_ + "\r\n");
  EXPECT_EQ(fs_.calls(FsCall::kRename), 0);
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
  // A new name has nothing to write in place: the folder's refusal stands.
  fs_.fail(FsCall::kCreate, 1, host::Fault::kAccessDenied);
  EXPECT_EQ(open_error("new.bpa", 2, kOutput), err::kPathFileAccessError);
}

TEST_F(ChannelFailuresTest, ReadOnlyIsRefusedEvenWhereTheHostWouldAllowIt) {
  // The fake, like a superuser, would open this file for writing.
  fs_.add_file("/WORK/LOCKED.BPA", "keep", 0444);
  fs_.add_directory("/WORK/DIR.BPA");
  EXPECT_EQ(open_error("locked.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_EQ(open_error("dir.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_EQ(fs_.calls(FsCall::kOpen), 0);
  EXPECT_EQ(fs_.contents("/WORK/LOCKED.BPA"), "keep");
}

TEST_F(ChannelFailuresTest, DiskFullAtTheFirstWrite) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'));
  fs_.limit_disk(300);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, palette_); }), err::kDiskFull);
  // The channel is closed and gone, and so is what the disk took.
  EXPECT_EQ(channels_.find_channel(2), nullptr);
  EXPECT_EQ(fs_.open_handles(), 0u);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(2000, 'o'));
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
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
  EXPECT_TRUE(fs_.names("/WORK").empty());
}

TEST_F(ChannelFailuresTest, DiskThatTakesNothingAndWritesRefusedAsTooBig) {
  for (const host::Fault error : {host::Fault::kNoSpace, host::Fault::kTooLarge}) {
    SCOPED_TRACE(error);
    fs_.fail(FsCall::kWrite, 1, error);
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
  fs_.fail(FsCall::kWrite, 1, host::Fault::kIoError);
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, std::string(510, 'p'));  // fills the buffer exactly
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, "q"); }), err::kDeviceIoError);
  ChannelRecord* record = channels_.find_channel(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->buffer_index, 0u);  // the flush emptied the buffer; "q" never got in
  // The ending's close writes nothing of the lost bytes.
  channels_.close_all_channels();
  EXPECT_EQ(fs_.write_sizes(), (std::vector<std::size_t>{512}));
  // A file with a hole where the lost bytes were never takes the name.
  EXPECT_TRUE(fs_.names("/WORK").empty());
}

TEST_F(ChannelFailuresTest, FailedFlushOrCloseDuringTheCloseReleasesTheChannelFirst) {
  const struct {
    FsCall call;
    host::Fault error;
    int expected;
  } cases[] = {
      {FsCall::kWrite, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::kWrite, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::kWrite, host::Fault::kWriteProtected, err::kPermissionDenied},
      {FsCall::kRename, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::kClose, host::Fault::kIoError, err::kDeviceIoError},
      {FsCall::kClose, host::Fault::kNoSpace, err::kDiskFull},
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

TEST_F(ChannelFailuresTest, FailedEmptyingInPlaceLosesTheBufferAndWritesNothingLater) {
  fs_.add_file("/WORK/SUNSET.BPA", "old");
  fs_.fail(FsCall::kCreate, 1, host::Fault::kAccessDenied);
  fs_.fail(FsCall::kTruncate, 1, host::Fault::kIoError);
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, palette_); }), err::kDeviceIoError);
  channels_.close_all_channels();
  EXPECT_TRUE(fs_.write_sizes().empty());
  EXPECT_EQ(fs_.calls(FsCall::kTruncate), 1);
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
    fs_.fail(FsCall::kRead, 1, c.error);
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
  EXPECT_EQ(fs_.calls(FsCall::kRead), 1);
  for (int i = 0; i < 88; ++i) ASSERT_EQ(read_byte(1), 'x');
  EXPECT_EQ(fs_.calls(FsCall::kRead), 2);
  EXPECT_EQ(read_byte(1), -1);
  EXPECT_EQ(read_byte(1), -1);
  EXPECT_EQ(fs_.calls(FsCall::kRead), 3);  // the end is remembered, not asked again
}

TEST_F(ChannelFailuresTest, InputOpenFailures) {
  fs_.add_file("/WORK/X.PAL", "x");
  const struct {
    host::Fault error;
    int expected;
  } cases[] = {
      {host::Fault::kAccessDenied, err::kPathFileAccessError},
      {host::Fault::kSharingViolation, err::kPermissionDenied},
      {host::Fault::kPathNotFound, err::kPathNotFound},
      {host::Fault::kNotFound, err::kFileNotFound},
      {host::Fault::kTooManyOpen, err::kFileNotFound},  // no free handle
      {host::Fault::kNoMemory, err::kFileNotFound},
      {host::Fault::kIoError, err::kDeviceIoError},
      {host::Fault::kNoDevice, err::kDeviceUnavailable},
      {host::Fault::kWriteProtected, err::kPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    fs_.fail(FsCall::kOpen, 1, c.error);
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
    fs_.fail(FsCall::kOpen, 1, c.error);
    EXPECT_EQ(open_error("old.bpa", 2, kOutput), c.expected);
    EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
  }
  fs_.limit_handles(0);
  EXPECT_EQ(open_error("old.bpa", 2, kOutput), err::kTooManyFiles);
  EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
}

// The temporary file made for a new name, or for an old one, failing.
TEST_F(ChannelFailuresTest, CreateFailures) {
  const struct {
    FsCall call;
    int nth;
    host::Fault error;
    int expected;
  } cases[] = {
      {FsCall::kCreate, 1, host::Fault::kAccessDenied, err::kPathFileAccessError},
      {FsCall::kCreate, 1, host::Fault::kNoSpace, err::kTooManyFiles},  // no room for a folder entry
      {FsCall::kCreate, 1, host::Fault::kNotFound, err::kFileNotFound},
      {FsCall::kCreate, 1, host::Fault::kTooManyOpen, err::kTooManyFiles},
      {FsCall::kCreate, 1, host::Fault::kWriteProtected, err::kPermissionDenied},
  };
  fs_.add_file("/WORK/OLD.BPA", "old bytes");
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string name = "new" + std::to_string(++made) + ".bpa";
    fs_.fail(c.call, c.nth, c.error);
    EXPECT_EQ(open_error(name, 2, kOutput), c.expected);
    EXPECT_FALSE(channels_.any_open());
    EXPECT_EQ(fs_.open_handles(), 0u);
    if (c.error == host::Fault::kAccessDenied) continue;  // the old file is then written in place
    fs_.fail(c.call, c.nth, c.error);
    EXPECT_EQ(open_error("old.bpa", 2, kOutput), c.expected);
    EXPECT_EQ(fs_.open_handles(), 0u);
  }
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"OLD.BPA"});
  EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
}

TEST_F(ChannelFailuresTest, FileMadeByAnotherProgramMeanwhileIsOpened) {
  // The first open misses the file, which is there by the time it is made.
  fs_.add_file("/WORK/NEW.BPA", "theirs");
  fs_.fail(FsCall::kOpen, 1, host::Fault::kNotFound);
  open("new.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::kCreate), 1);
  EXPECT_NE(channels_.find_channel(2), nullptr);
}

// The current folder is the current folder however its name is spelled: a
// "\" inside it separates nothing, while a typed "\" does.
TEST(CurrentFolder, ABackslashInItsNameIsNoSeparator) {
  host::FakeFileSystem fs;
  fs.add_file("/WORK/a\\b/p.pal", "mine");
  fs.add_file("/WORK/a/b/p.pal", "other");
  fs.add_file("/WORK/a\\b/sub/q.pal", "below");
  fs.set_working_directory("/WORK/a\\b");
  Channels channels(fs);
  channels.open_channel("p.pal", 1, kInput);
  EXPECT_EQ(channels.read_channel_byte(*channels.find_channel(1)), 'm');
  channels.open_channel("sub\\q.pal", 3, kInput);
  EXPECT_EQ(channels.read_channel_byte(*channels.find_channel(3)), 'b');
  channels.open_channel("p.bpa", 2, kOutput);
  channels.open_channel("..\\x.bpa", 4, kOutput);
  channels.close_all_channels();
  EXPECT_EQ(fs.names("/WORK/a\\b"), (std::vector<std::string>{"P.BPA", "p.pal", "sub"}));
  EXPECT_EQ(fs.names("/WORK/a/b"), std::vector<std::string>{"p.pal"});
  EXPECT_TRUE(fs.exists("/WORK/X.BPA"));
}

// A host that takes full names as its paths, in a folder that minds the case
// of letters (one made case-sensitive on Windows): an existing sunset.pal
// is found for the typed "sunset" and an existing sunset.bpa replaced, as
// where the file layer looks names up itself.
TEST(FullNamesHost, ACaseSensitiveFolderIsLookedUpIgnoringCase) {
  host::FakeFileSystem fs;
  fs.take_full_names();
  fs.add_file("/WORK/Pals/sunset.pal", "JASC");
  fs.add_file("/WORK/Pals/sunset.bpa", "old");
  fs.set_working_directory("/WORK");
  Channels channels(fs);
  channels.open_channel("pals\\sunset.pal", 1, kInput);
  EXPECT_EQ(channels.read_channel_byte(*channels.find_channel(1)), 'J');
  channels.open_channel("pals\\sunset.BPA", 2, kOutput);
  channels.write_line_to_channel(2, "new");
  channels.close_all_channels();
  EXPECT_EQ(fs.names("/WORK/Pals"), (std::vector<std::string>{"sunset.bpa", "sunset.pal"}));
  EXPECT_EQ(fs.contents("/WORK/Pals/sunset.bpa"), "new\r\n");
  // A new name gets the full name's spelling; a missing folder is 76.
  channels.open_channel("pals\\dusk.bpa", 2, kOutput);
  channels.close_all_channels();
  EXPECT_TRUE(fs.exists("/WORK/Pals/DUSK.BPA"));
  EXPECT_EQ(error_of([&] { channels.open_channel("none\\dusk.bpa", 2, kOutput); }), err::kPathNotFound);
  EXPECT_EQ(error_of([&] { channels.open_channel("pals\\\\dusk.bpa", 2, kOutput); }), err::kPathNotFound);
}

TEST_F(ChannelFailuresTest, DeviceQueryFailureClosesTheHandle) {
  fs_.add_file("/WORK/X.PAL", "x");
  fs_.fail(FsCall::kDeviceQuery, 1, host::Fault::kIoError);
  EXPECT_EQ(open_error("x.pal", 1, kInput), err::kDeviceIoError);
  EXPECT_EQ(fs_.open_handles(), 0u);
  fs_.add_character_device("/DEV/TTY");
  EXPECT_EQ(open_error("\\dev\\tty", 1, kInput), err::kDeviceUnavailable);
  EXPECT_EQ(open_error("\\dev\\tty", 1, kOutput), err::kDeviceUnavailable);
  EXPECT_EQ(fs_.open_handles(), 0u);
}

}  // namespace
}  // namespace veldrask::files
