#include "palette/palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "support/errors.h"
#include "support/palettes.h"
#include "text/text.h"

namespace veldrask::palette {
namespace {

using veldrask::testing::error_of;

// Takes ints because values such as 0xFF would not fit a signed char inside braces. Zero bytes are
// kept as well, where a plain string literal would end at the first one.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A palette file's text: the header lines and the given entries, each line
// ended by 13 10.
std::string palette_file(const std::vector<std::string>& entries,
                         const std::vector<std::string>& header = {"JASC-PAL", "0100", "256"}) {
  // The default header says 256 however many entries are given, so a test can build a file that is
  // too short or has a line too many.
  std::string out;
  for (const auto& line : header) out += line + "\r\n";
  for (const auto& line : entries) out += line + "\r\n";
  return out;
}

// The palettes lie in /WORK of an in-memory file system, the working
// directory.
class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.set_working_directory("/WORK");
    channels_ = std::make_unique<files::Channels>(fs_);
    reader_ = std::make_unique<PaletteReader>(*channels_, space_);
  }
  void TearDown() override {
    // The reader was built on *channels_, so it goes before the channels do.
    reader_.reset();
    channels_.reset();
  }

  void write(const std::string& name, const std::string& bytes) { fs_.add_file("/WORK/" + name, bytes); }
  std::string read(const std::string& name) const { return fs_.contents("/WORK/" + name); }

  host::FakeFileSystem fs_;
  text::StringSpace space_;
  std::unique_ptr<files::Channels> channels_;
  std::unique_ptr<PaletteReader> reader_;
};

struct EntryCase {
  const char* entry;
  std::string expected;
};

TEST_F(PaletteTest, EntriesBecomeThreeBytes) {
  // Each blank moves on to the next slot: "255  0 128" puts 255 in slot 1, nothing in slot 2, 0 in
  // slot 3 and 128 in slot 4, which yields no byte. A number is taken from the front of its slot,
  // so "9x" gives 9, "2;3" gives 2 and "abc" gives 0.
  const std::vector<EntryCase> cases = {
      {"255 0 128", bytes({0xFF, 0x00, 0x80})},
      {"0 0 0", bytes({0, 0, 0})},
      {"255  0 128", bytes({0xFF, 0x00, 0x00})},  // two blanks leave slot 2 empty
      {"255 0", bytes({0xFF, 0, 0})},
      {"", bytes({0, 0, 0})},
      {" ", bytes({0, 0, 0})},
      {" 1 2 3", bytes({0, 1, 2})},         // a leading blank leaves slot 1 empty
      {"12.5 7.5 0.5", bytes({12, 8, 0})},  // halves go to the even neighbour
      {"1e2 +5 007", bytes({100, 5, 7})},
      {"9x 2;3 abc", bytes({9, 2, 0})},
      {"255 0 128 255", bytes({0xFF, 0x00, 0x80})},
      {"-0.4 0 0", bytes({0, 0, 0})},
      {"13 10 26", bytes({13, 10, 26})},
      {"1 2 3 4 5 6 7 8 9 10 11 12", bytes({1, 2, 3})},  // beyond slot 10: dropped
  };
  for (const auto& c : cases) {
    // A reader shared by the cases would still hold the bytes of the earlier ones.
    PaletteReader reader(*channels_, space_);
    reader.convert_entry(c.entry);
    EXPECT_EQ(reader.palette_bytes(), c.expected) << "entry \"" << c.entry << "\"";
  }
}

TEST_F(PaletteTest, SlotsOneToThreeAreEmptiedAfterEachEntry) {
  reader_->convert_entry("10 20 30");
  reader_->convert_entry("7");
  // Had the slots kept their text, the 7 would have joined the 10 as "107", and 20 and 30 would
  // have come out a second time.
  EXPECT_EQ(reader_->palette_bytes(), bytes({10, 20, 30, 7, 0, 0}));
}

TEST_F(PaletteTest, LaterComponentsKeepGrowingInTheirSlots) {
  reader_->convert_entry("1 2 3 44 55");
  reader_->convert_entry("4 5 6 77");
  // The second entry has four components, so slot 4 grows from "44" to "4477" while slot 5 keeps
  // its text.
  EXPECT_EQ(reader_->slot(4), "4477");
  EXPECT_EQ(reader_->slot(5), "55");
  EXPECT_EQ(reader_->palette_bytes(), bytes({1, 2, 3, 4, 5, 6}));
  // Characters bound for a slot beyond the table change nothing.
  reader_->convert_entry("1 2 3 4 5 6 7 8 9 10 11");
  EXPECT_EQ(reader_->slot(10), "10");
}

TEST_F(PaletteTest, GrowingSlotMayReachButNotPassTheTextLimit) {
  // 32000 + 767 makes 32767 characters, exactly the limit, so a single further character must
  // fail.
  reader_->convert_entry("1 2 3 " + std::string(32000, '4'));
  reader_->convert_entry("1 2 3 " + std::string(767, '4'));
  EXPECT_EQ(reader_->slot(4).size(), 32767u);
  EXPECT_EQ(error_of([&] { reader_->convert_entry("1 2 3 4"); }), err::kIllegalFunctionCall);
  // The failed append leaves the slot as it was.
  EXPECT_EQ(reader_->slot(4).size(), 32767u);
}

// What splitting a run of entries leaves: the error that ended it and the
// entry it ended at, the palette bytes, every slot and the string space's
// charge.
struct Split {
  int error = 0;
  std::size_t entries_done = 0;
  std::string palette_bytes;
  std::vector<std::string> slots;
  std::size_t used = 0;
  bool operator==(const Split&) const = default;
};

Split split_entries(files::Channels& channels, EntryWalk walk, std::size_t budget,
                    const std::vector<std::string>& entries) {
  text::StringSpace space(budget);
  PaletteReader reader(channels, space, walk);
  Split split;
  for (const std::string& entry : entries) {
    // The entry is held in a variable, as the reader holds it.
    text::Text entry_text;
    split.error = error_of([&] {
      text::assign_text(space, entry_text, entry);
      reader.convert_entry(entry_text);
    });
    if (split.error != 0) break;
    ++split.entries_done;
  }
  split.palette_bytes = reader.palette_bytes();
  for (int slot = 0; slot < kSlotCount; ++slot) split.slots.push_back(reader.slot(slot));
  split.used = space.used();
  return split;
}

// Whole runs between blanks, and entries of three components converted
// from their own bytes, where no step of the entry can fail, give what the
// walk one character at a time gives: with every budget from nothing up,
// error 14 comes at the same step of the same entry, a failed conversion
// leaves the same slots, and slots growing to their limit meet error 5 at
// the same character.
TEST_F(PaletteTest, RunsOfAnEntrySplitAsItsCharactersDo) {
  const std::vector<std::string> entries = {
      "255 0 128", "1 2 3 44 55", "  7   8 9 ", "", " ", "4 5 6 77 88 99 1 2 3 4 5 6 7", "12.5 7.5 0.5", "9x 2;3 abc",
  };
  // Three components beside a long slot 4: the space's end comes nearer
  // than the longest slot grown by the entry twice over.
  const std::vector<std::string> beside_long = {"1 2 3 " + std::string(30, '4'), "5 6 7", "8 9 10", "11 12 13"};
  for (std::size_t budget = 0; budget <= 160; ++budget) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    const Split by_characters = split_entries(*channels_, EntryWalk::kCharacterByCharacter, budget, entries);
    EXPECT_EQ(split_entries(*channels_, EntryWalk::kRunsWhereSafe, budget, entries), by_characters);
    EXPECT_EQ(split_entries(*channels_, EntryWalk::kRunsWhereSafe, budget, beside_long),
              split_entries(*channels_, EntryWalk::kCharacterByCharacter, budget, beside_long));
  }
  // An entry whose conversion fails leaves the slots and the charge as the
  // walk left them, whichever component fails.
  const char* const failing[] = {"256 0 0", "1 -1 3", "1 2 300", "1 2 1e400", "4 5%x 6", "70000", "1 2 "};
  for (std::size_t budget = 0; budget <= 60; ++budget) {
    for (const char* last : failing) {
      SCOPED_TRACE("budget " + std::to_string(budget) + ", last entry \"" + last + "\"");
      const std::vector<std::string> ending = {"10 20 30", "40 50", last};
      const Split by_characters = split_entries(*channels_, EntryWalk::kCharacterByCharacter, budget, ending);
      EXPECT_EQ(split_entries(*channels_, EntryWalk::kRunsWhereSafe, budget, ending), by_characters);
    }
  }
  const std::size_t big = text::StringSpace::kDefaultBudget;
  EXPECT_EQ(split_entries(*channels_, EntryWalk::kRunsWhereSafe, big, entries).entries_done, entries.size());
  EXPECT_EQ(split_entries(*channels_, EntryWalk::kRunsWhereSafe, big, {"1 2 300"}).slots[3], "300");
  // Slot 4 grows to 32767 bytes and past it, and slot 10 with it; entries of
  // three components between them meet the space's end beside those slots.
  for (const std::size_t tail : {766u, 767u, 768u, 2000u}) {
    SCOPED_TRACE("tail " + std::to_string(tail));
    const std::vector<std::string> growing = {"1 2 3 " + std::string(32000, '4') + " 5 6 7 8 9 10",
                                              "1 2 3 " + std::string(tail, '4') + " 5 6 7 8 9 10 11",
                                              "7 8 " + std::string(299, '0') + "9", "1 2 3 4"};
    for (const std::size_t budget :
         {big, std::size_t{64000}, std::size_t{65600}, std::size_t{65700}, std::size_t{66000}}) {
      SCOPED_TRACE("budget " + std::to_string(budget));
      EXPECT_EQ(split_entries(*channels_, EntryWalk::kRunsWhereSafe, budget, growing),
                split_entries(*channels_, EntryWalk::kCharacterByCharacter, budget, growing));
    }
  }
}

TEST_F(PaletteTest, ComponentErrorsEndTheConversion) {
  // The range is checked after rounding: 255.5 becomes 256 and -0.6 becomes -1, both outside 0 to
  // 255, while -0.4 above still passes as 0. From 32768 on the value no longer fits a signed
  // 16-bit integer and the error is an overflow instead. With the tabs skipped, the last overflow
  // case reads as 2550128.
  const std::vector<std::pair<const char*, int>> cases = {
      {"256 0 0", err::kIllegalFunctionCall},
      {"-1 0 0", err::kIllegalFunctionCall},
      {"255.5 0 0", err::kIllegalFunctionCall},
      {"-0.6 0 0", err::kIllegalFunctionCall},
      {"32768 0 0", err::kOverflow},
      {"40000 0 0", err::kOverflow},
      {"1E400 0 0", err::kOverflow},
      {"255\t0\t128", err::kOverflow},  // tabs join the digits into one number
      {"5.0% 0 0", err::kTypeMismatch},
  };
  for (const auto& row : cases) {
    PaletteReader reader(*channels_, space_);
    const char* entry = row.first;
    EXPECT_EQ(error_of([&] { reader.convert_entry(entry); }), row.second) << entry;
  }
}

TEST_F(PaletteTest, ConvertsAWholePaletteAndClosesTheChannel) {
  std::vector<std::string> entries;
  std::string expected;
  for (int k = 0; k < 256; ++k) {
    entries.push_back(std::to_string(k) + " " + std::to_string(255 - k) + " " + std::to_string(k / 2));
    expected += bytes({k, 255 - k, k / 2});
  }
  entries.push_back("this line is never read");
  write("sunset.pal", palette_file(entries));
  const ReadOutcome outcome = reader_->read_text_palette("sunset");
  EXPECT_TRUE(outcome.rejection.empty());
  EXPECT_EQ(reader_->palette_bytes(), expected);
  EXPECT_EQ(channels_->find_channel(kChannelIn), nullptr);
}

TEST_F(PaletteTest, HeaderRejectionsInOrderLeaveTheChannelOpen) {
  // The header lines are compared as text, not as numbers, so "0256" is refused although it equals
  // 256.
  const std::vector<std::pair<std::vector<std::string>, std::string_view>> cases = {
      {{"jasc-pal", "0100", "256"}, kNotJasc},    {{"JASC-PAL", "100", "256"}, kBadVersion},
      {{"JASC-PAL", "1.00", "256"}, kBadVersion}, {{"JASC-PAL", "0100", "16"}, kBadCount},
      {{"JASC-PAL", "0100", "0256"}, kBadCount},
  };
  for (const auto& [header, message] : cases) {
    write("p.pal", palette_file({}, header));
    // Each case gets its own channels because a rejection leaves kChannelIn open, and that must
    // not carry over into the next case.
    files::Channels channels(fs_);
    PaletteReader reader(channels, space_);
    const std::string_view got = reader.read_text_palette("p").rejection;
    EXPECT_EQ(got, message) << header[0] << "/" << header[1] << "/" << header[2];
    EXPECT_NE(channels.find_channel(kChannelIn), nullptr);
  }
}

// What reading a palette file ends with.
struct Outcome {
  std::string_view rejection;
  int error = 0;
  std::string palette_bytes;  // when converted
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "{rejection \"" << o.rejection << "\", error " << o.error << ", " << o.palette_bytes.size() << " bytes:";
  for (std::size_t i = 0; i < o.palette_bytes.size() && i < 6; ++i) {
    out << ' ' << static_cast<int>(static_cast<unsigned char>(o.palette_bytes[i]));
  }
  return out << "}";
}

Outcome refused(std::string_view message) { return {message, 0, {}}; }
Outcome failed(int error) { return {{}, error, {}}; }
Outcome converted(std::string palette_bytes) { return {{}, 0, std::move(palette_bytes)}; }

std::string repeated(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

// The same palettes with CR LF line ends, with line feeds alone and after a
// byte-order mark read alike: the same bytes, the same message, the same
// error.
TEST_F(PaletteTest, CrLfLineFeedsAloneAndAByteOrderMarkReadAlike) {
  const std::string header = "JASC-PAL\n0100\n256\n";
  const std::string sample = testing::sample_palette_text("\n");
  const std::string sample_bytes = testing::sample_palette_bytes().substr(0, 768);
  const std::string sevens = repeated(255, bytes({7, 7, 7}));
  const struct {
    const char* name;
    std::string text;  // with "\n" at each line end
    Outcome expected;
  } cases[] = {
      {"converted", sample, converted(sample_bytes)},
      {"no line end after the last entry", sample.substr(0, sample.size() - 1), converted(sample_bytes)},
      {"lines after the last entry", sample + "junk\n", converted(sample_bytes)},
      {"a 1Ah after the last entry", sample + "\x1a\r\n", converted(sample_bytes)},
      {"small letters", "jasc-pal\n0100\n256\n", refused(kNotJasc)},
      {"another version", "JASC-PAL\n0101\n256\n", refused(kBadVersion)},
      {"16 colours", "JASC-PAL\n0100\n16\n" + repeated(16, "1 2 3\n"), refused(kBadCount)},
      {"two entries", header + "1 2 3\n4 5 6\n", failed(err::kInputPastEndOfFile)},
      {"a 1Ah among the entries", header + repeated(100, "1 2 3\n") + "\x1a" + repeated(156, "1 2 3\n"),
       failed(err::kInputPastEndOfFile)},
      {"a component over 255", header + "256 0 0\n", failed(err::kIllegalFunctionCall)},
      {"a comma makes two entries", header + "1,2\n" + repeated(256, "7 7 7\n"),
       converted(bytes({1, 0, 0, 2, 0, 0}) + sevens.substr(3))},
      {"an empty line is an entry", header + "\n" + repeated(256, "7 7 7\n"), converted(bytes({0, 0, 0}) + sevens)},
      {"a quoted entry over two lines", header + "\"9 8\n7\"\n" + repeated(255, "7 7 7\n"),
       converted(bytes({9, 87, 0}) + sevens)},  // the number reads on over the line end
  };
  const std::string mark = "\xEF\xBB\xBF";
  for (const auto& c : cases) {
    std::string cr_lf;
    for (const char byte : c.text) cr_lf += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    const std::pair<const char*, std::string> variants[] = {
        {"CR LF", cr_lf}, {"LF", c.text}, {"mark, CR LF", mark + cr_lf}, {"mark, LF", mark + c.text}};
    for (const auto& [variant, file] : variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + variant);
      write("p.pal", file);
      files::Channels channels(fs_);
      PaletteReader reader(channels, space_);
      Outcome got;
      got.error = error_of([&] { got.rejection = reader.read_text_palette("p").rejection; });
      if (got.error == 0 && got.rejection.empty()) got.palette_bytes = reader.palette_bytes();
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST_F(PaletteTest, ShortPaletteEndsWithInputPastEndOfFile) {
  // The header promises 256 entries and two are there, so reading fails at the third.
  write("short.pal", palette_file({"1 2 3", "4 5 6"}));
  EXPECT_EQ(error_of([&] { reader_->read_text_palette("short"); }), err::kInputPastEndOfFile);
}

TEST_F(PaletteTest, MissingPaletteIsFileNotFound) {
  EXPECT_EQ(error_of([&] { reader_->read_text_palette("nothere"); }), err::kFileNotFound);
}

TEST_F(PaletteTest, NamesBreakingTheRulesAreBadFileNames) {
  // One name brings its own extension, the other has nine characters. Neither file exists, so the
  // name rules take precedence over kFileNotFound.
  EXPECT_EQ(error_of([&] { reader_->read_text_palette("PAL1.PAL"); }), err::kBadFileName);
  EXPECT_EQ(error_of([&] { reader_->read_text_palette("NINECHARS"); }), err::kBadFileName);
}

TEST_F(PaletteTest, WriterStoresExactly770Bytes) {
  std::string palette;
  // 768 is 256 colours of three bytes. Every byte value occurs three times, 13, 10 and 26 among
  // them, so a writer that treated one of these specially would be noticed.
  for (int i = 0; i < 768; ++i) palette.push_back(static_cast<char>(i % 256));
  // An older, longer file of the same name ignoring case is replaced whole.
  write("sunset.bpa", std::string(2000, 'x'));
  write_binary_palette(*channels_, space_, "sunset", palette);
  const std::string written = read("sunset.bpa");
  // The closing 13 10 brings the 768 bytes to 770.
  EXPECT_EQ(written, palette + "\r\n");
  EXPECT_EQ(channels_->find_channel(kChannelOut), nullptr);
  // Nothing but the palette: no temporary file stays beside it.
  EXPECT_EQ(fs_.names("/WORK"), std::vector<std::string>{"sunset.bpa"});
}

TEST_F(PaletteTest, WriterCreatesTheUpperCaseName) {
  // 26 is the end-of-file mark of DOS text files; here it must be written like any other byte.
  write_binary_palette(*channels_, space_, "sunset", std::string(768, '\x1a'));
  ASSERT_TRUE(fs_.exists("/WORK/SUNSET.BPA"));
  EXPECT_EQ(read("SUNSET.BPA"), std::string(768, '\x1a') + "\r\n");
}

TEST_F(PaletteTest, WriterLeavesAReadOnlyFileUnchanged) {
  // Mode 0444 grants no write permission. The old contents must survive, so the failure has to
  // come before anything is cut off or replaced.
  fs_.add_file("/WORK/LOCKED.BPA", "old", 0444);
  EXPECT_EQ(error_of([&] { write_binary_palette(*channels_, space_, "locked", std::string(768, 'a')); }),
            err::kPathFileAccessError);
  EXPECT_EQ(read("LOCKED.BPA"), "old");
}

}  // namespace
}  // namespace veldrask::palette
