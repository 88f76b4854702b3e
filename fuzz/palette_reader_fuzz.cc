// Arbitrary bytes as a text palette, read and converted through the in-memory
// file system. A conversion either gives 768 bytes or ends with one of the
// numbered errors that a palette's contents can cause, and it ends alike
// whichever way its entries are split into the component slots.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "fuzz_check.h"
#include "palette/palette.h"
#include "text/text.h"

namespace {

using veldrask::fuzzing::check;

bool expected_error(int number) {
  namespace err = veldrask::err;
  switch (number) {
    case err::kIllegalFunctionCall:  // a component outside 0..255, a text too long
    case err::kOverflow:             // a component beyond the integer or real range
    case err::kTypeMismatch:         // a type character that does not fit
    case err::kOutOfStringSpace:
    case err::kInputPastEndOfFile:  // fewer items than the palette needs
      return true;
    default:
      return false;
  }
}

// What a conversion ended with, for comparing the two ways of splitting
// the entries.
struct Conversion {
  std::string_view rejection;
  int error = 0;
  std::string palette_bytes;
  std::string slots;  // every slot's bytes, each after its length
  std::size_t used = 0;
  bool operator==(const Conversion&) const = default;
};

Conversion convert(const std::string& file, veldrask::palette::EntryWalk walk) {
  veldrask::host::FakeFileSystem fs;
  fs.add_file("/WORK/in.pal", file);
  fs.set_working_directory("/WORK");
  veldrask::text::StringSpace space;
  veldrask::files::Channels channels(fs);
  veldrask::palette::PaletteReader reader(channels, space, walk);
  Conversion conversion;
  try {
    const veldrask::palette::ReadOutcome outcome = reader.read_text_palette("in");
    conversion.rejection = outcome.rejection;
    if (outcome.rejection.empty()) {
      check(reader.palette_bytes().size() == 768);
      check(channels.find_channel(veldrask::palette::kChannelIn) == nullptr);
    } else {
      // A rejected header leaves the channel open for the ending to close.
      check(channels.find_channel(veldrask::palette::kChannelIn) != nullptr);
    }
  } catch (const veldrask::NumberedError& error) {
    check(expected_error(error.number()));
    conversion.error = error.number();
  }
  for (int slot = 0; slot < veldrask::palette::kSlotCount; ++slot) {
    check(reader.slot(slot).size() <= static_cast<std::size_t>(veldrask::text::kMaxTextLength));
    conversion.slots += std::to_string(reader.slot(slot).size()) + ":" + reader.slot(slot);
  }
  conversion.palette_bytes = reader.palette_bytes();
  conversion.used = space.used();
  return conversion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  // Entries split in runs where that is safe, or one character at a time:
  // the same outcome to the last byte.
  check(convert(file, veldrask::palette::EntryWalk::kRunsWhereSafe) ==
            convert(file, veldrask::palette::EntryWalk::kCharacterByCharacter),
        "runs and characters split alike");
  return 0;
}
