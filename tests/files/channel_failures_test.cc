// Channels over the in-memory file system: the host's failures and the
// calls the channels make.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/channels_fixture.h"
#include "files/files.h"
#include "support/errors.h"
#include "support/printers.h"

namespace veldrask::files {
namespace {

using host::FsCall;

using veldrask::testing::error_of;

using ChannelFailuresTest = ChannelsTest;

// A plain file of the runner's own: the bytes go to an unnamed temporary
// file in one write at the close, then it gets the old file's properties
// and its name; until then the old file is whole.
TEST_F(ChannelFailuresTest, SevenHundredSeventyBytesCostOneWriteThenThePublication) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'), 0640);
  fs_.set_attribute("/WORK/SUNSET.BPA", "acl");
  open("sunset.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::kOpen), 0);
  EXPECT_EQ(fs_.open_handles(), 1u);  // the temporary file only
  channels_.write_line_to_channel(2, palette_);
  EXPECT_TRUE(fs_.write_sizes().empty());
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), std::string(2000, 'o'));
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
  channels_.close_channels({2});
  EXPECT_EQ(fs_.write_sizes(), std::vector<std::size_t>{770});
  EXPECT_EQ(fs_.calls(FsCall::kTruncate), 0);
  EXPECT_EQ(fs_.calls(FsCall::kProperties), 1);
  EXPECT_EQ(fs_.calls(FsCall::kRename), 1);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), palette_ + "\r\n");
  EXPECT_EQ(fs_.mode("/WORK/SUNSET.BPA"), 0640u);
  EXPECT_EQ(fs_.attribute("/WORK/SUNSET.BPA"), "acl");
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(ChannelFailuresTest, MissingOutputAppearsWhenClosed) {
  open("new.bpa", 2, kOutput);
  EXPECT_EQ(fs_.calls(FsCall::kOpen), 0);
  EXPECT_EQ(fs_.calls(FsCall::kCreate), 1);
  EXPECT_EQ(fs_.open_handles(), 1u);
  EXPECT_FALSE(fs_.exists("/WORK/NEW.BPA"));
  channels_.close_all_channels();
  EXPECT_TRUE(fs_.write_sizes().empty());
  EXPECT_EQ(fs_.calls(FsCall::kProperties), 0);
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"NEW.BPA"});
  EXPECT_EQ(fs_.contents("/WORK/NEW.BPA"), "");
}

// What stands at the name decides the way; what each way keeps.
TEST_F(ChannelFailuresTest, TheWayOfWritingFollowsWhatStandsAtTheName) {
  enum Setup { kMissing, kPlain, kHardLink, kLinkElsewhere, kForeign, kPropertiesRefused };
  const struct {
    Setup setup;
    const char* what;
    int renames;  // 1: a temporary took the name; 0: written in place
  } rows[] = {
      {kMissing, "no entry", 1},
      {kPlain, "a plain file of the runner's own", 1},
      {kHardLink, "a file with a second name", 0},
      {kLinkElsewhere, "a symbolic link to a file in another folder", 0},
      {kForeign, "another user's writable file", 0},
      {kPropertiesRefused, "a file whose properties cannot be carried over", 0},
  };
  const std::string expected = palette_ + "\r\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    host::FakeFileSystem fs;
    fs.set_working_directory("/WORK");
    const std::string old(3000, 'o');
    if (row.setup != kMissing && row.setup != kLinkElsewhere) fs.add_file("/WORK/SUNSET.BPA", old, 0604);
    fs.add_directory("/OTHER");
    if (row.setup == kHardLink) fs.add_hard_link("/WORK/SUNSET.BPA", "/OTHER/NAME.BPA");
    if (row.setup == kLinkElsewhere) {
      fs.add_file("/OTHER/REAL.BPA", old, 0604);
      fs.add_link("/WORK/SUNSET.BPA", "../OTHER/REAL.BPA");
    }
    if (row.setup == kForeign) fs.set_foreign("/WORK/SUNSET.BPA");
    if (row.setup == kPropertiesRefused) fs.fail(FsCall::kProperties, 1, host::Fault::kAccessDenied);
    Channels channels(fs);
    channels.open_channel("sunset.bpa", 2, kOutput);
    channels.write_line_to_channel(2, palette_);
    channels.close_channels({2});
    EXPECT_EQ(fs.calls(FsCall::kRename), row.renames);
    EXPECT_EQ(fs.contents("/WORK/SUNSET.BPA"), expected);
    if (row.setup != kMissing) {
      EXPECT_EQ(fs.mode("/WORK/SUNSET.BPA"), 0604u);
    }
    // In place the old file is cut to the new size once, never emptied.
    EXPECT_EQ(fs.calls(FsCall::kTruncate), row.renames == 0 ? 1 : 0);
    if (row.setup == kHardLink) {
      EXPECT_EQ(fs.contents("/OTHER/NAME.BPA"), expected);
    }
    if (row.setup == kLinkElsewhere) {
      EXPECT_TRUE(fs.is_link("/WORK/SUNSET.BPA"));
      EXPECT_EQ(fs.contents("/OTHER/REAL.BPA"), expected);
    }
    EXPECT_EQ(fs.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// A link to nothing is refused with 75 and nothing is made, at the link's
// target or beside it.
TEST_F(ChannelFailuresTest, ADanglingLinkIsRefused) {
  fs_.add_directory("/SAFE", 0700);
  fs_.add_link("/WORK/SUNSET.BPA", "/SAFE/PLANTED.BPA");
  EXPECT_EQ(open_error("sunset.bpa", 2, kOutput), err::kPathFileAccessError);
  EXPECT_TRUE(fs_.names("/SAFE").empty());
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
  EXPECT_EQ(fs_.calls(FsCall::kCreate) + fs_.calls(FsCall::kOpen), 0);
}

// A link to nothing that comes at a new name after its folder was listed
// (by the palette's lookup, whose exact spelling was missing) is refused at
// the publication, as it is at the open: nothing goes where it points.
TEST(ChannelPublication, ADanglingLinkThatCameAfterTheListingIsRefusedToo) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
    host::FakeFileSystem fs;
    if (named) fs.use_named_temporaries();
    fs.set_working_directory("/WORK");
    fs.add_directory("/SAFE", 0700);
    fs.add_file("/WORK/sunset.pal", "JASC-PAL\r\n");
    Channels channels(fs);
    channels.open_channel("sunset.pal", 1, kInput);
    channels.close_channels({1});
    fs.add_link("/WORK/SUNSET.BPA", "/SAFE/PLANTED.BPA");
    EXPECT_EQ(error_of([&] {
                channels.open_channel("sunset.bpa", 2, kOutput);
                channels.write_line_to_channel(2, std::string(768, 'p'));
                channels.close_channels({2});
              }),
              err::kPathFileAccessError);
    EXPECT_TRUE(fs.names("/SAFE").empty());
    EXPECT_TRUE(fs.is_link("/WORK/SUNSET.BPA"));
    EXPECT_EQ(fs.names("/WORK"), (std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}));
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// Each call failing in turn, for each way, with named temporaries too (the
// hosts without unnamed files): the numbered error, the old file exactly as
// it was (or no file), no temporary file left, no handle open.
TEST_F(ChannelFailuresTest, AFailureAtEachCallLeavesTheOldFileOrNothing) {
  using host::Fault;
  enum Setup { kMissing, kPlain, kInPlace };
  const struct {
    Setup setup;
    FsCall call;
    int nth;
    Fault error;
    int expected;
  } cases[] = {
      {kMissing, FsCall::kCreate, 1, Fault::kNoSpace, err::kTooManyFiles},  // no inode
      {kMissing, FsCall::kCreate, 1, Fault::kAccessDenied, err::kPathFileAccessError},
      {kMissing, FsCall::kWrite, 1, Fault::kNoSpace, err::kDiskFull},
      {kMissing, FsCall::kWrite, 1, Fault::kIoError, err::kDeviceIoError},
      {kMissing, FsCall::kClose, 1, Fault::kNoSpace, err::kDiskFull},  // a delayed allocation fails
      {kMissing, FsCall::kRename, 1, Fault::kExists, err::kPathFileAccessError},
      {kPlain, FsCall::kCreate, 1, Fault::kIoError, err::kDeviceIoError},
      {kPlain, FsCall::kWrite, 1, Fault::kTooLarge, err::kDiskFull},
      {kPlain, FsCall::kWrite, 1, Fault::kAccessDenied, err::kPathFileAccessError},
      {kPlain, FsCall::kClose, 1, Fault::kIoError, err::kDeviceIoError},
      {kPlain, FsCall::kProperties, 1, Fault::kIoError, err::kDeviceIoError},
      {kPlain, FsCall::kRename, 1, Fault::kIoError, err::kDeviceIoError},
      // Given up for in place, whose write is then short: the old bytes go back.
      {kPlain, FsCall::kRename, 1, Fault::kAccessDenied, err::kDiskFull},
      {kInPlace, FsCall::kOpen, 1, Fault::kSharingViolation, err::kPermissionDenied},
      {kInPlace, FsCall::kOpen, 1, Fault::kTooManyOpen, err::kTooManyFiles},
      {kInPlace, FsCall::kDeviceQuery, 1, Fault::kIoError, err::kDeviceIoError},
      {kInPlace, FsCall::kRead, 1, Fault::kIoError, err::kDeviceIoError},
      {kInPlace, FsCall::kRead, 2, Fault::kIoError, err::kDeviceIoError},
      {kInPlace, FsCall::kWrite, 1, Fault::kNoSpace, err::kDiskFull},
      {kInPlace, FsCall::kWrite, 2, Fault::kIoError, err::kDeviceIoError},
      {kInPlace, FsCall::kTruncate, 1, Fault::kIoError, err::kDeviceIoError},
  };
  const std::string old(3000, 'o');
  for (const bool named : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "setup " << c.setup << ", call " << static_cast<int>(c.call) << " #" << c.nth
                                        << " " << c.error << (named ? ", named temporaries" : ""));
      host::FakeFileSystem fs;
      fs.set_working_directory("/WORK");
      if (named) fs.use_named_temporaries();
      if (c.setup != kMissing) fs.add_file("/WORK/SUNSET.BPA", old);
      if (c.setup == kInPlace) fs.set_foreign("/WORK/SUNSET.BPA");
      fs.fail(c.call, c.nth, c.error);
      if (c.call == FsCall::kRename && c.error == Fault::kAccessDenied) fs.short_write(2, 100);
      Channels channels(fs);
      const int error = error_of([&] {
        channels.open_channel("sunset.bpa", 2, kOutput);
        channels.write_line_to_channel(2, palette_);
        channels.close_channels({2});
      });
      EXPECT_EQ(error, c.expected);
      // The ending closes whatever is left, without an error of its own.
      EXPECT_EQ(error_of([&] { channels.close_all_channels(); }), 0);
      EXPECT_EQ(fs.names("/WORK"),
                c.setup != kMissing ? std::vector<std::string>{"SUNSET.BPA"} : std::vector<std::string>{});
      EXPECT_EQ(fs.contents("/WORK/SUNSET.BPA"), c.setup != kMissing ? old : "");
      EXPECT_EQ(fs.open_handles(), 0u);
    }
  }
}

// Where the temporary file cannot be made, filled or given the name, a
// plain file is written in place instead, and converted.
TEST_F(ChannelFailuresTest, APlainFileIsWrittenInPlaceWhereItsReplacementCannotBe) {
  using host::Fault;
  const struct {
    const char* what;
    FsCall call;
    Fault error;
  } cases[] = {
      {"a folder that takes no new file", FsCall::kCreate, Fault::kAccessDenied},
      {"no inode left", FsCall::kCreate, Fault::kNoSpace},
      {"no room for the temporary's bytes", FsCall::kWrite, Fault::kNoSpace},
      {"a property that cannot be carried over", FsCall::kProperties, Fault::kAccessDenied},
      {"a folder that refuses the rename", FsCall::kRename, Fault::kAccessDenied},
      {"a file held open that lets others write", FsCall::kRename, Fault::kSharingViolation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::FakeFileSystem fs;
    fs.set_working_directory("/WORK");
    fs.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'), 0640);
    fs.fail(c.call, 1, c.error);
    Channels channels(fs);
    channels.open_channel("sunset.bpa", 2, kOutput);
    channels.write_line_to_channel(2, palette_);
    if (c.call == FsCall::kCreate) {
      // The first write went over the old bytes, which nothing emptied.
      EXPECT_EQ(fs.contents("/WORK/SUNSET.BPA"), std::string(512, 'p') + std::string(1488, 'o'));
    }
    channels.close_channels({2});
    EXPECT_EQ(fs.contents("/WORK/SUNSET.BPA"), palette_ + "\r\n");
    EXPECT_EQ(fs.mode("/WORK/SUNSET.BPA"), 0640u);
    EXPECT_EQ(fs.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
    EXPECT_EQ(fs.open_handles(), 0u);
  }
  // A new name has nothing to write in place: the folder's refusal stands.
  fs_.fail(FsCall::kCreate, 1, host::Fault::kAccessDenied);
  EXPECT_EQ(open_error("new.bpa", 2, kOutput), err::kPathFileAccessError);
}

// A full disk: an old file takes the new bytes over its own blocks; one too
// short for them, or a new name, gets 61 and is left as it was.
TEST_F(ChannelFailuresTest, AFullDiskStillTakesAnOldFileInPlace) {
  for (const std::size_t room : {0, 300, 600}) {
    for (const std::size_t old_size : {0, 100, 769, 770, 3000}) {
      SCOPED_TRACE(std::to_string(room) + " bytes of room, an old file of " + std::to_string(old_size));
      host::FakeFileSystem fs;
      fs.set_working_directory("/WORK");
      fs.add_file("/WORK/SUNSET.BPA", std::string(old_size, 'o'));
      fs.limit_disk(room);
      Channels channels(fs);
      const int error = error_of([&] {
        channels.open_channel("sunset.bpa", 2, kOutput);
        channels.write_line_to_channel(2, palette_);
        channels.close_channels({2});
      });
      const bool fits = old_size + room >= 770;
      EXPECT_EQ(error, fits ? 0 : err::kDiskFull);
      EXPECT_EQ(fs.contents("/WORK/SUNSET.BPA"), fits ? palette_ + "\r\n" : std::string(old_size, 'o'));
      EXPECT_EQ(fs.names("/WORK"), std::vector<std::string>{"SUNSET.BPA"});
      EXPECT_EQ(error_of([&] { channels.close_all_channels(); }), 0);
      EXPECT_EQ(fs.open_handles(), 0u);
    }
  }
  fs_.limit_new_files(0);
  EXPECT_EQ(open_error("sunset.bpa", 2, kOutput), err::kTooManyFiles);
  EXPECT_TRUE(fs_.names("/WORK").empty());
}

// A short write in place (a size limit) puts back exactly what it
// overwrote, and the old size.
TEST_F(ChannelFailuresTest, AShortWriteInPlacePutsTheOldBytesBack) {
  for (const int nth : {1, 2}) {
    for (const std::size_t old_size : {100, 3000}) {
      SCOPED_TRACE("write " + std::to_string(nth) + ", an old file of " + std::to_string(old_size));
      host::FakeFileSystem fs;
      fs.set_working_directory("/WORK");
      std::string old;
      for (std::size_t i = 0; i < old_size; ++i) old.push_back(static_cast<char>('a' + i % 26));
      fs.add_file("/WORK/SUNSET.BPA", old);
      fs.set_foreign("/WORK/SUNSET.BPA");
      fs.short_write(nth, 57);
      Channels channels(fs);
      EXPECT_EQ(error_of([&] {
                  channels.open_channel("sunset.bpa", 2, kOutput);
                  channels.write_line_to_channel(2, palette_);
                  channels.close_channels({2});
                }),
                err::kDiskFull);
      EXPECT_EQ(fs.contents("/WORK/SUNSET.BPA"), old);
      EXPECT_EQ(fs.open_handles(), 0u);
    }
  }
}

TEST_F(ChannelFailuresTest, DiskFullAtTheWriteDuringTheClose) {
  fs_.limit_disk(600);
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, palette_);
  EXPECT_EQ(error_of([&] { channels_.close_channels({2}); }), err::kDiskFull);
  EXPECT_EQ(channels_.find_channel(2), nullptr);
  EXPECT_EQ(fs_.open_handles(), 0u);
  EXPECT_EQ(fs_.write_sizes(), std::vector<std::size_t>{770});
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
  // A short count from a write call is a full disk too: at the close for a
  // temporary file, at the flush it was for in place.
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "a temporary file");
    if (in_place) {
      fs_.add_file("/WORK/SUNSET.BPA", "old");
      fs_.set_foreign("/WORK/SUNSET.BPA");
    }
    fs_.short_write(1, 511);
    open("sunset.bpa", 2, kOutput);
    EXPECT_EQ(error_of([&] { channels_.write_line_to_channel(2, palette_); }), in_place ? err::kDiskFull : 0);
    EXPECT_EQ(error_of([&] { channels_.close_channels({2}); }), in_place ? 0 : err::kDiskFull);
    EXPECT_FALSE(channels_.any_open());
    EXPECT_EQ(fs_.open_handles(), 0u);
  }
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), "old");
}

// In place, where every full buffer is written as it fills.
TEST_F(ChannelFailuresTest, FailedWriteKeepsTheChannelOpenWithItsBytesLost) {
  fs_.add_file("/WORK/SUNSET.BPA", "old");
  fs_.set_foreign("/WORK/SUNSET.BPA");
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
  // The file is left as it was, never with a hole where the lost bytes were.
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), "old");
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

// The buffer is filled 512 bytes at a time, from reads of many buffers at
// once: a palette costs one read call, a longer file one for each step.
TEST_F(ChannelFailuresTest, BuffersAreFilledFromReadsOfManyAtOnce) {
  const struct {
    std::size_t size;
    int reads;  // the calls that deliver the whole file, the one that finds its end included
  } cases[] = {
      {600, 2},                              // 512 and 88 from one call, then the end
      {TextSource::kReadSize, 2},            // a whole step, then the end
      {TextSource::kReadSize * 2 + 100, 4},  // two whole steps, the rest, then the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    host::FakeFileSystem fs;
    fs.set_working_directory("/WORK");
    std::string file;
    for (std::size_t i = 0; i < c.size; ++i) file.push_back(static_cast<char>('a' + i % 26));
    fs.add_file("/WORK/X.PAL", file);
    Channels channels(fs);
    channels.open_channel("x.pal", 1, kInput);
    ChannelRecord& record = *channels.find_channel(1);
    std::string got;
    for (int b; (b = channels.read_channel_byte(record)) >= 0;) {
      got.push_back(static_cast<char>(b));
      // Every fill but the last is a whole buffer.
      if (record.buffer_index == 1) {
        EXPECT_EQ(record.valid_count, std::min<std::size_t>(512, c.size - got.size() + 1));
      }
      if (got.size() == 512) {
        EXPECT_EQ(fs.calls(FsCall::kRead), 1);
      }
    }
    EXPECT_EQ(got, file);
    EXPECT_EQ(channels.read_channel_byte(record), -1);
    EXPECT_EQ(fs.calls(FsCall::kRead), c.reads);  // the end is remembered, not asked again
    channels.close_all_channels();
  }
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
      {host::Fault::kTooManyOpen, err::kTooManyFiles},  // no free handle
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
  EXPECT_EQ(open_error("x.pal", 1, kInput), err::kTooManyFiles);
}

// Another user's file, opened to be written in place.
TEST_F(ChannelFailuresTest, OutputOpenFailuresLeaveAnExistingFileUnchanged) {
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
    host::FakeFileSystem fs;
    fs.add_file("/OLD.BPA", "old bytes");
    fs.set_foreign("/OLD.BPA");
    fs.fail_from(FsCall::kOpen, 1, c.error);
    Channels channels(fs);
    EXPECT_EQ(error_of([&] { channels.open_channel("\\old.bpa", 2, kOutput); }), c.expected);
    EXPECT_EQ(fs.contents("/OLD.BPA"), "old bytes");
    EXPECT_EQ(fs.open_handles(), 0u);
  }
  fs_.add_file("/WORK/OLD.BPA", "old bytes");
  fs_.set_foreign("/WORK/OLD.BPA");
  fs_.limit_handles(0);
  EXPECT_EQ(open_error("old.bpa", 2, kOutput), err::kTooManyFiles);
  EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
}

// A file that may be written but not read is written in place without its
// old bytes to put back.
TEST_F(ChannelFailuresTest, AFileThatCannotBeReadIsWrittenWithoutItsOldBytes) {
  fs_.add_file("/WORK/SUNSET.BPA", std::string(2000, 'o'), 0222);
  fs_.set_foreign("/WORK/SUNSET.BPA");
  fs_.fail(FsCall::kOpen, 1, host::Fault::kAccessDenied);  // for reading and writing
  open("sunset.bpa", 2, kOutput);
  channels_.write_line_to_channel(2, palette_);
  channels_.close_all_channels();
  EXPECT_EQ(fs_.calls(FsCall::kRead), 0);
  EXPECT_EQ(fs_.contents("/WORK/SUNSET.BPA"), palette_ + "\r\n");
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
    // The old file is then written in place.
    if (c.error == host::Fault::kAccessDenied || c.error == host::Fault::kNoSpace) continue;
    fs_.fail(c.call, c.nth, c.error);
    EXPECT_EQ(open_error("old.bpa", 2, kOutput), c.expected);
    EXPECT_EQ(fs_.open_handles(), 0u);
  }
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"OLD.BPA"});
  EXPECT_EQ(fs_.contents("/WORK/OLD.BPA"), "old bytes");
}

// A file that another program made under the new name meanwhile is not
// replaced: 75, its bytes kept.
TEST_F(ChannelFailuresTest, FileMadeByAnotherProgramMeanwhileIsKept) {
  fs_.add_file("/WORK/NEW.BPA", "theirs");
  fs_.fail(FsCall::kStatus, 2, host::Fault::kNotFound);  // the look at the entry finds nothing yet
  open("new.bpa", 2, kOutput);
  EXPECT_EQ(error_of([&] { channels_.close_all_channels(); }), err::kPathFileAccessError);
  EXPECT_EQ(fs_.contents("/WORK/NEW.BPA"), "theirs");
  EXPECT_EQ(fs_.open_handles(), 0u);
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
