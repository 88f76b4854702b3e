// What an input channel delivers of files as other tools write them: line
// feeds alone read as CR LF, fill by fill; a carriage return anywhere keeps
// the bytes as stored; a byte-order mark at the start is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "support/errors.h"
#include "support/printable.h"

namespace veldrask::files {
namespace {

using host::FsCall;

constexpr const char* kBom = "\xEF\xBB\xBF";

struct Delivered {
  std::string bytes;               // up to the end (a 1Ah or the real end)
  std::vector<std::size_t> fills;  // the byte count of each buffer filled
  int opens = 0;                   // open calls, the channel's own included
  bool operator==(const Delivered&) const = default;
};

// Every byte a channel on the file /X.PAL delivers.
Delivered deliver(host::FakeFileSystem& fs) {
  Channels channels(fs);
  channels.open_channel("\\x.pal", 1, Mode::kInput);
  ChannelRecord& record = *channels.find_channel(1);
  Delivered out;
  for (int b; (b = channels.read_channel_byte(record)) >= 0;) {
    out.bytes.push_back(static_cast<char>(b));
    if (record.buffer_index == 1) out.fills.push_back(record.valid_count);
  }
  out.opens = fs.calls(FsCall::kOpen);
  channels.close_all_channels();
  EXPECT_EQ(fs.open_handles(), 0u);
  return out;
}

// Every byte a channel on a file of these bytes delivers.
Delivered deliver(const std::string& file) {
  host::FakeFileSystem fs;
  fs.add_file("/X.PAL", file);
  return deliver(fs);
}

// The file with each line feed written as 13 10.
std::string with_cr_lf(const std::string& file) {
  std::string out;
  for (const char c : file) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string lines(int count, const std::string& line, const std::string& end) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + end;
  return out;
}

TEST(TextSource, LineFeedsAloneReadAsTheSameFileWithCrLf) {
  const std::vector<std::string> files = {
      "JASC-PAL\n0100\n256\n",
      lines(300, "12 34 56", "\n"),     // many fills
      std::string(511, 'a') + "\nb\n",  // the 13 ends a fill, its 10 begins the next
      std::string(700, 'a') + "\nb",    // the first line end in the second fill
      "a\nb\x1a"
      "c\n",           // the mark ends the text as it would there
      "a\nb\x1a\r\n",  // a return after the mark is never read
      "\n\n\n",
      "\"a\nb\"\n",                                // a quoted item holds 13 10 there too
      lines(5000, "12 34 56", "\n"),               // longer than one read
      "a\n" + std::string(40000, 'x') + "\x1a\r",  // and a return after the mark
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(veldrask::testing::printable(file.substr(0, 40)));
    const Delivered lf = deliver(file);
    Delivered cr_lf = deliver(with_cr_lf(file));
    EXPECT_EQ(lf.bytes, cr_lf.bytes);
    EXPECT_EQ(lf.fills, cr_lf.fills);
    // The look ahead for a carriage return is made in the reads that bring
    // the file; one longer than a read is looked through on a handle of its
    // own.
    EXPECT_EQ(lf.opens, file.size() > TextSource::kReadSize ? 2 : 1);
    EXPECT_EQ(cr_lf.opens, 1);
  }
}

TEST(TextSource, ACarriageReturnAnywhereKeepsTheBytesAsStored) {
  const struct {
    std::string file;
    int opens;  // 2: looked ahead on a handle of its own
  } cases[] = {
      {"JASC-PAL\r\n0100\n256\n", 1},  // the first line end decides at once
      {"JASC-PAL\r0100\n", 1},
      {"JASC-PAL\n0100\r\n256\r\n", 1},
      {"a\n" + std::string(20000, 'x') + "\r", 1},   // far beyond the first fill
      {"a\n" + std::string(200000, 'x') + "\r", 2},  // beyond the first read
      {"abc" + std::string(600, 'x'), 1},            // no line end at all
      {"\x1a\n", 1},
      {"a\x1a\nb", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(veldrask::testing::printable(c.file.substr(0, 40)));
    const Delivered got = deliver(c.file);
    EXPECT_EQ(got.bytes, c.file.substr(0, c.file.find('\x1a')));
    EXPECT_EQ(got.opens, c.opens);
  }
}

TEST(TextSource, AByteOrderMarkIsPassedOverAtTheStartOnly) {
  const std::string six_hundred(600, 'x');
  const struct {
    std::string file;
    std::string same_as;  // the file that delivers the same bytes in the same fills
  } cases[] = {
      {kBom + std::string("JASC-PAL\r\n"), "JASC-PAL\r\n"},
      {kBom + six_hundred, six_hundred},                          // 512 and 88, as without it
      {kBom + std::string(40000, 'x'), std::string(40000, 'x')},  // a buffer begun by one read, ended by the next
      {kBom + lines(100, "1 2 3", "\n"), lines(100, "1 2 3", "\r\n")},
      {kBom, ""},
      {"\xEF\xBB", "\xEF\xBB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(veldrask::testing::printable(c.file.substr(0, 40)));
    const Delivered got = deliver(c.file);
    const Delivered expected = deliver(c.same_as);
    EXPECT_EQ(got.bytes, c.same_as);
    EXPECT_EQ(got.fills, expected.fills);
  }
  // Only the first three bytes can be a mark.
  EXPECT_EQ(deliver("x" + std::string(kBom)).bytes, "x" + std::string(kBom));
  EXPECT_EQ(deliver(kBom + std::string(kBom) + "\r\n").bytes, kBom + std::string("\r\n"));
}

// A failed read call, whichever it is, raises its error once; reading goes
// on where it stopped, and nothing is lost or given twice.
TEST(TextSource, AFailedReadLosesNothing) {
  // One file that fits in a read, looked through in the reads; one longer,
  // whose reads follow one another, looked through on a handle of its own;
  // with the mark a read tops up a buffer that the one before it began.
  const std::string palette = lines(200, "10 20 30", "\n");
  const std::string longer = lines(8000, "10 20 30", "\n");
  ASSERT_LT(palette.size(), TextSource::kReadSize);
  ASSERT_GT(longer.size(), TextSource::kReadSize);
  struct Case {
    std::string text;
    std::string file;
    FsCall call;
    int nth;
  };
  std::vector<Case> cases;
  for (const std::string& text : {palette, longer}) {
    for (const std::string& file : {text, kBom + text}) {
      // Each read call that a reading without failures makes, and each open
      // after the channel's own.
      host::FakeFileSystem clean;
      clean.add_file("/X.PAL", file);
      deliver(clean);
      for (const FsCall call : {FsCall::kRead, FsCall::kOpen}) {
        const int made = clean.calls(call) - (call == FsCall::kOpen ? 1 : 0);
        for (int nth = 1; nth <= made; ++nth) cases.push_back({text, file, call, nth});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file.size()) + " bytes, " + std::to_string(c.nth) +
                 (c.call == FsCall::kRead ? ". read" : ". open") + (c.file == c.text ? "" : " after a mark"));
    host::FakeFileSystem fs;
    fs.add_file("/X.PAL", c.file);
    Channels channels(fs);
    channels.open_channel("\\x.pal", 1, Mode::kInput);
    fs.fail(c.call, c.nth, host::Fault::kIoError);
    ChannelRecord& record = *channels.find_channel(1);
    std::string got;
    int errors = 0;
    for (;;) {
      const int error = veldrask::testing::error_of([&] {
        for (int b; (b = channels.read_channel_byte(record)) >= 0;) got.push_back(static_cast<char>(b));
      });
      if (error == 0) break;
      EXPECT_EQ(error, err::kDeviceIoError);
      ASSERT_LE(++errors, 1);
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(got, with_cr_lf(c.text));
    channels.close_all_channels();
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

}  // namespace
}  // namespace veldrask::files
