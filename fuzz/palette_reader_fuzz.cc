// Arbitrary bytes as a text palette, read and converted through the in-memory
// file system. A conversion either gives 768 bytes or ends with one of the
// numbered errors that a palette's contents can cause.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veldrask::host::FakeFileSystem fs;
  fs.add_file("/WORK/in.pal", std::string(reinterpret_cast<const char*>(data), size));
  fs.set_working_directory("/WORK");
  veldrask::text::StringSpace space;
  veldrask::files::Channels channels(fs);
  veldrask::palette::PaletteReader reader(channels, space);
  try {
    const veldrask::palette::ReadOutcome outcome = reader.read_text_palette("in");
    if (outcome.rejection.empty()) {
      check(reader.palette_bytes().size() == 768);
      check(channels.find_channel(veldrask::palette::kChannelIn) == nullptr);
    } else {
      // A rejected header leaves the channel open for the ending to close.
      check(channels.find_channel(veldrask::palette::kChannelIn) != nullptr);
    }
  } catch (const veldrask::NumberedError& error) {
    check(expected_error(error.number()));
  }
  for (int slot = 0; slot < veldrask::palette::kSlotCount; ++slot) {
    check(reader.slot(slot).size() <= static_cast<std::size_t>(veldrask::text::kMaxTextLength));
  }
  return 0;
}
