// Items read from a file's bytes, through a channel on the in-memory file
// system.
#include <gtest/gtest.h>
#include <cerrno>

#include <random>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "input/input.h"
#include "support/errors.h"
#include "support/printers.h"
#include "text/text.h"

namespace veldrask::input {
namespace {

using veldrask::testing::error_of;

// The items one file gave, in order, and the error that stopped the reader. An error of 0 means
// the loop in read_items ran out of calls first.
struct ItemsRead {
  std::vector<std::string> items;
  int error = 0;  // the error that ended the reading
};

// Every item of a file with these bytes, up to the first error.
ItemsRead read_items(const std::string& bytes, std::size_t space_budget = text::StringSpace::kDefaultBudget) {
  host::FakeFileSystem fs;
  fs.add_file("/T.PAL", bytes);
  files::Channels channels(fs);
  text::StringSpace space(space_budget);
  channels.open_channel("\\t.pal", 1, files::Mode::kInput);
  ItemsRead read;
  // Each item in the tables takes at least one byte, so a file of n bytes ends in its error by
  // call n + 1. The limit of n + 2 calls stops a reader that never reports the end from hanging
  // the test.
  for (std::size_t calls = 0; calls <= bytes.size() + 1; ++calls) {
    try {
      read.items.push_back(read_file_item(channels, space, 1));
    } catch (const NumberedError& e) {
      read.error = e.number();
      break;
    }
  }
  return read;
}

// Makes bytes readable in failure messages: a, return, line feed, b comes out as [a<13><10>b]. The
// brackets tell one empty item, shown as [], from no items, shown as nothing.
std::string shown(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    out += '[';
    for (const char c : item) {
      // As a signed char, byte 0x82 would pass the test for less than 0x20 and print as <-126>.
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) {
        out.append("<").append(std::to_string(u)).append(">");
      } else {
        out += c;
      }
    }
    out += ']';
  }
  return out;
}

struct ItemCase {
  std::string bytes;
  std::vector<std::string> items;  // then error 62
};

void check(const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) {
    const ItemsRead read = read_items(c.bytes);
    EXPECT_EQ(shown(read.items), shown(c.items)) << "file bytes " << shown({c.bytes});
    EXPECT_EQ(read.error, veldrask::err::kInputPastEndOfFile) << "file bytes " << shown({c.bytes});
  }
}

// Joins the parts around the NUL because a std::string made from a plain literal stops at the
// first one.
std::string with_nul(const char* before, const char* after) { return std::string(before) + '\0' + after; }

// A blank line is an empty item, but blanks that run into the end of the file are none.
TEST(ReadFileItem, Lines) {
  check({
      {"JASC-PAL\r\n0100\r\n", {"JASC-PAL", "0100"}},
      {"  255 0 128\r\n", {"255 0 128"}},
      {"255 0 128  \r\n", {"255 0 128"}},
      {"\t255 0 128\t\r\n", {"255 0 128\t"}},
      {"  \t x\r\n", {"x"}},
      {"0 0 0", {"0 0 0"}},  // no line end at the very end
      {"\r\n   \r\nx\r\n", {"", "", "x"}},
      {"", {}},
      {"    ", {}},
      {"\r", {""}},
  });
}

TEST(ReadFileItem, LineEndsOfEveryKind) {
  check({
      // In a file that holds a carriage return, a line feed alone ends nothing.
      {"JASC-PAL\n0100\n256\r\n", {"JASC-PAL0100256"}},
      {"JASC-PAL\n0100,256\n\r", {"JASC-PAL0100", "256"}},
      {"JASC-PAL\r\n0100\n256\n", {"JASC-PAL", "0100256"}},
      // In one that holds none, each line feed is a line end.
      {"JASC-PAL\n0100\n256\n", {"JASC-PAL", "0100", "256"}},
      {"JASC-PAL\n0100,256\n", {"JASC-PAL", "0100", "256"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r\n", {"a", "b"}},  // a return alone ends the item
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb\r\n", {"ab"}},  // a return right after a line feed is dropped
      {"a\n\n\r\rb", {"a", "b"}},
      {with_nul("a\n", "\rb"), {"a", "b"}},  // not right after it
      {"a\r\n\nb\r\n", {"a", "b"}},
      {"\n\nx\r\n", {"x"}},
  });
}

// A byte right after a closing quote starts the next item, so "abc"xyz gives abc and xyz. With a
// tab before the opening quote, the x behind the closing one is lost instead.
TEST(ReadFileItem, CommasQuotesAndNulBytes) {
  check({
      {"12,34\r\n", {"12", "34"}},
      {"a,\r\n", {"a", ""}},
      {",,\r\n", {"", "", ""}},
      {"\"a, b\"\r\n", {"a, b"}},
      {"\"a\r\nb\"\r\nc\r\n", {"a\r\nb", "c"}},  // a quoted item runs over lines
      {"\"abc\"xyz\r\n", {"abc", "xyz"}},
      {"\"abc\"  ,x\r\n", {"abc", "x"}},
      {"\"abc\"  \r\nx", {"abc", "x"}},
      {"\"abc\"\rx", {"abc", "x"}},
      {"\"a\",\"b\"", {"a", "b"}},
      {"\"abc", {"abc"}},
      {"\"\"\r\n", {""}},
      {"  \"  a  \"\r\n", {"  a  "}},
      {"ab\"c\r\n", {"ab\"c"}},
      {"\t\"abc\" x\r\n", {"abc"}},  // cut by the shared rule
      {with_nul("a", "b\r\n"), {"ab"}},
      {with_nul("\"a", "b\""), {"ab"}},
  });
}

// Byte 0x1A ends the file whatever follows it, but an item begun before it is still returned, even
// with its quote open. The literals are split because a hex escape would take in the hex digits
// after it.
TEST(ReadFileItem, EndOfFileMark) {
  check({
      {"0 0 0\x1a"
       "1 1 1\r\n",
       {"0 0 0"}},
      {"0 0 0\r\n\x1a"
       "1 1 1\r\n",
       {"0 0 0"}},
      {"\x1a"
       "x",
       {}},
      {"\"ab\x1a"
       "c\"",
       {"ab"}},
  });
}

// If the x were lost when the buffer is refilled, the second item would come out empty.
TEST(ReadFileItem, QuoteGivenBackAcrossTheBufferEdge) {
  // The closing quote is the 512th byte; the byte given back is the first
  // of the second buffer.
  const std::string first = "\"" + std::string(510, 'a') + "\"";
  check({{first + "x\r\n", {std::string(510, 'a'), "x"}}});
}

TEST(ReadFileItem, ItemLengthLimit) {
  const std::string longest(32766, 'x');
  EXPECT_EQ(read_items(longest + "\r\n").items, std::vector<std::string>{longest});
  EXPECT_EQ(read_items(longest + "x\r\n").error, veldrask::err::kIllegalFunctionCall);
  // The opening quote counts; dropped bytes do not.
  EXPECT_EQ(read_items(std::string("\"") + std::string(32765, 'x') + "\"").items,
            std::vector<std::string>{std::string(32765, 'x')});
  EXPECT_EQ(read_items("\"" + longest + "\"").error, veldrask::err::kIllegalFunctionCall);
  std::string with_dropped = longest;
  with_dropped.insert(100, std::string(50, '\0'));
  with_dropped.insert(10, 1, '\n');
  with_dropped += '\r';
  EXPECT_EQ(read_items(with_dropped).items, std::vector<std::string>{longest});
}

TEST(ReadFileItem, StringSpace) {
  EXPECT_EQ(read_items("0123456789\r\n", 10).items, std::vector<std::string>{"0123456789"});
  const ItemsRead read = read_items("0123456789\r\n01234567890\r\n", 10);
  EXPECT_EQ(read.items, std::vector<std::string>{"0123456789"});
  EXPECT_EQ(read.error, veldrask::err::kOutOfStringSpace);
}

// The item rule applied to one byte at a time, as the channel delivers
// them: what read_file_item does, written out plainly.
text::Text item_byte_by_byte(files::Channels& channels, text::StringSpace& space, files::ChannelRecord& record) {
  constexpr int kEnd = -1;
  std::string collected;
  const auto add = [&](int byte) {
    if (collected.size() == 32766) raise_error(veldrask::err::kIllegalFunctionCall);
    collected.push_back(static_cast<char>(byte));
  };
  // What follows a line end's 13: its 10, or the next item's first byte.
  const auto after_return = [&] {
    const int next = channels.read_channel_byte(record);
    if (next != '\n' && next != kEnd) channels.unread_channel_byte(record);
  };
  int byte = channels.read_channel_byte(record);
  while (byte == ' ') byte = channels.read_channel_byte(record);
  if (byte == kEnd) raise_error(veldrask::err::kInputPastEndOfFile);
  if (byte == '"') {
    add(byte);
    for (byte = channels.read_channel_byte(record); byte != kEnd && byte != '"';
         byte = channels.read_channel_byte(record)) {
      if (byte != 0) add(byte);
    }
    while (byte != kEnd) {
      byte = channels.read_channel_byte(record);
      if (byte == ' ') continue;
      if (byte == '\r') after_return();
      if (byte != kEnd && byte != ',' && byte != '\r') channels.unread_channel_byte(record);
      break;
    }
  } else {
    for (bool after_line_feed = false; byte != kEnd && byte != ','; byte = channels.read_channel_byte(record)) {
      if (byte == '\r' && !after_line_feed) {
        after_return();
        break;
      }
      if (byte != '\n' && byte != '\r' && byte != 0) add(byte);
      after_line_feed = byte == '\n';
    }
  }
  text::Text item = scan_item(collected, 0).item;
  space.require(item.size());
  return item;
}

// A file of `bytes` open for input on channel 1, with `budget` bytes of
// string space; its read call number `failing_read` fails (none for 0).
struct OpenItemFile {
  OpenItemFile(const std::string& bytes, std::size_t budget, int failing_read) : space(budget) {
    fs.add_file("/T.PAL", bytes);
    if (failing_read != 0) fs.fail(host::FsCall::kRead, failing_read, host::Fault::kIoError);
    channels.open_channel("\\t.pal", 1, files::Mode::kInput);
  }
  host::FakeFileSystem fs;
  files::Channels channels{fs};
  text::StringSpace space;
};

// Every item and every error of a file read to its end, a failing read
// call and the errors after it included.
std::vector<std::string> read_all(const std::string& bytes, std::size_t budget, int failing_read, bool byte_by_byte) {
  OpenItemFile file(bytes, budget, failing_read);
  files::Channels& channels = file.channels;
  text::StringSpace& space = file.space;
  std::vector<std::string> read;
  for (std::size_t calls = 0; calls <= 2 * bytes.size() + 2; ++calls) {
    try {
      read.push_back(byte_by_byte ? item_byte_by_byte(channels, space, *channels.find_channel(1))
                                  : read_file_item(channels, space, 1));
    } catch (const NumberedError& e) {
      read.push_back("error " + std::to_string(e.number()));
      if (e.number() != veldrask::err::kDeviceIoError) break;
    }
  }
  return read;
}

// The plain runs taken from the buffer give what the rule gives byte by
// byte, over files of the bytes that matter to it, across the buffer's
// edges, with a read call failing and with little string space.
TEST(ReadFileItem, RunsFromTheBufferReadAsTheBytesOneByOne) {
  const std::string alphabet = std::string("7 ,\"\r\n\t\x1a", 9) + '\0' + "ab";
  std::mt19937 random(30);
  for (int round = 0; round < 600; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 1600)(random), ' ');
    // Mostly plain bytes, so that items grow long and cross the edges.
    for (char& c : bytes) c = random() % 4 != 0 ? 'a' : alphabet[random() % alphabet.size()];
    if (round % 5 == 0) std::erase(bytes, '\r');  // read with its line feeds widened
    if (round % 7 == 0) std::erase(bytes, '\x1a');
    const int failing_read = static_cast<int>(random() % 4);
    const std::size_t budget = round % 3 == 0 ? 100 : text::StringSpace::kDefaultBudget;
    SCOPED_TRACE("file bytes " + shown({bytes}) + ", read " + std::to_string(failing_read) + " fails");
    EXPECT_EQ(read_all(bytes, budget, failing_read, false), read_all(bytes, budget, failing_read, true));
  }
}

// What assigning each item of a file to a variable leaves, call by call:
// the variable and the charge, or the error and the variable.
std::vector<std::string> assign_all(const std::string& bytes, std::size_t budget, int failing_read, bool byte_by_byte) {
  OpenItemFile file(bytes, budget, failing_read);
  files::Channels& channels = file.channels;
  text::StringSpace& space = file.space;
  text::Text variable = "old";
  std::vector<std::string> assigned;
  for (std::size_t calls = 0; calls <= 2 * bytes.size() + 2; ++calls) {
    try {
      if (byte_by_byte) {
        text::assign_text(space, variable, item_byte_by_byte(channels, space, *channels.find_channel(1)));
      } else {
        assign_file_item(channels, space, 1, variable);
      }
      assigned.push_back(variable + " charged " + std::to_string(space.used()));
    } catch (const NumberedError& e) {
      assigned.push_back("error " + std::to_string(e.number()) + ", " + variable);
      // Reading goes on after a failed read and after an item without
      // room, whose bytes are consumed all the same.
      if (e.number() == veldrask::err::kInputPastEndOfFile) break;
    }
  }
  return assigned;
}

// An item taken whole from the buffer into its variable gives what
// assigning the item read byte by byte gives: over files of lines, of the
// bytes that end, change or are dropped from an item, across the buffer's
// edges, with a read call failing and with little string space.
TEST(ReadFileItem, AssigningAnItemIsAssigningTheItemRead) {
  const std::vector<std::string> pieces = {
      "12 34 56\r\n", "255 0 128  \r\n",    "  7 8 9\r\n", "\r\n",       " \r\n", "\r", "\n", " ", "\t", "\"", ",",
      "\x1a",         std::string(1, '\0'), "ab\"c",       "0123456789", "x",
  };
  std::mt19937 random(31);
  for (int round = 0; round < 600; ++round) {
    std::string bytes;
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 200)(random);
    // Mostly lines, so that most items are a buffered line of their own.
    for (std::size_t i = 0; i < count; ++i)
      bytes += pieces[random() % 3 != 0 ? random() % 3 : random() % pieces.size()];
    if (round % 5 == 0) std::erase(bytes, '\r');  // read with its line feeds widened
    if (round % 3 != 0) std::erase(bytes, '\x1a');
    const int failing_read = static_cast<int>(random() % 4);
    const std::size_t budget = round % 3 == 0 ? 40 : text::StringSpace::kDefaultBudget;
    SCOPED_TRACE("file bytes " + shown({bytes}) + ", read " + std::to_string(failing_read) + " fails");
    EXPECT_EQ(assign_all(bytes, budget, failing_read, false), assign_all(bytes, budget, failing_read, true));
  }
}

TEST(ReadFileItem, ChannelChecksAndReadErrors) {
  host::FakeFileSystem fs;
  fs.add_file("/IN.PAL", "a\r\nb\r\n");
  files::Channels channels(fs);
  text::StringSpace space;
  channels.open_channel("\\in.pal", 1, files::Mode::kInput);
  channels.open_channel("\\out.bpa", 2, files::Mode::kOutput);
  text::Text variable = "kept";
  for (const int channel : {0, -1, 256, 3}) {
    EXPECT_EQ(error_of([&] { read_file_item(channels, space, channel); }), veldrask::err::kBadFileNameOrNumber)
        << channel;
    EXPECT_EQ(error_of([&] { assign_file_item(channels, space, channel, variable); }),
              veldrask::err::kBadFileNameOrNumber)
        << channel;
  }
  EXPECT_EQ(error_of([&] { read_file_item(channels, space, 2); }), veldrask::err::kInputPastEndOfFile);
  EXPECT_EQ(error_of([&] { assign_file_item(channels, space, 2, variable); }), veldrask::err::kInputPastEndOfFile);
  EXPECT_EQ(variable, "kept");
  fs.fail(host::FsCall::kRead, 1, host::Fault::kIoError);
  EXPECT_EQ(error_of([&] { read_file_item(channels, space, 1); }), veldrask::err::kDeviceIoError);
  EXPECT_EQ(read_file_item(channels, space, 1), "a");
  EXPECT_EQ(read_file_item(channels, space, 1), "b");
  EXPECT_EQ(error_of([&] { read_file_item(channels, space, 1); }), veldrask::err::kInputPastEndOfFile);
  EXPECT_EQ(error_of([&] { read_file_item(channels, space, 1); }), veldrask::err::kInputPastEndOfFile);
}

}  // namespace
}  // namespace veldrask::input
