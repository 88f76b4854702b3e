// The text palette reader and the binary palette writer, written step by
// step in the order the reader works: open, each header item read and
// tested before the next is read, the 256 entries one after another, the
// close; then the writer's create, write and close. Keep that shape; each
// step is where it is on purpose:
// - a rejected header leaves the later items unread and channel 1 open, for
//   the ending to close;
// - an entry is converted before the next one is read, so a broken file
//   reports the error of its first bad entry, and a read error after it
//   comes only once that entry has passed;
// - every text operation goes through the string space in the same order
//   as the reader's steps, so error 14 arises at the same step it would;
// - slot indexes, positions and counters are single-precision reals and
//   pass through round_to_integer, as the loops they drive;
// - a component's text is converted with text_to_number and then rounded,
//   one component after another, so error 5, 6 or 13 names the first bad
//   one.
// Folding the steps into loops over tables or helpers would change which
// error a broken file reports first.
#include "palette/palette.h"

#include "input/input.h"

namespace veldrask::palette {

using text::Text;

ReadOutcome PaletteReader::read_text_palette(const Text& base_name) {
  channels_.open_channel(text::concatenate(space_, base_name, ".pal"), kChannelIn, files::Mode::kInput);

  // Each header item is tested right after it is read, so a failed test
  // leaves the later items unread.
  Text header_text;
  text::assign_text(space_, header_text, input::read_file_item(channels_, space_, kChannelIn));
  if (header_text != "JASC-PAL") return {kNotJasc};
  text::assign_text(space_, header_text, input::read_file_item(channels_, space_, kChannelIn));
  if (header_text != "0100") return {kBadVersion};
  text::assign_text(space_, header_text, input::read_file_item(channels_, space_, kChannelIn));
  if (header_text != "256") return {kBadCount};

  Text entry_text;
  // The counters are single-precision reals, as the loops they drive.
  for (float entry = 1; entry <= kColorCount; entry += 1) {
    text::assign_text(space_, entry_text, input::read_file_item(channels_, space_, kChannelIn));
    convert_entry(entry_text);
  }

  channels_.close_channels({kChannelIn});
  return {};
}

void PaletteReader::convert_entry(const Text& entry_text) {
  float slot_index = 1;
  const float length = static_cast<float>(entry_text.size());
  for (float position = 1; position <= length; position += 1) {
    const Text character = text::substring(space_, entry_text, text::round_to_integer(position), 1);
    if (character == " ") {
      slot_index += 1;
      continue;
    }
    const int slot = text::round_to_integer(slot_index);
    // The table has slots 0..10 only: a character bound for a later slot is
    // dropped. Only slots 1..3 ever reach the output.
    if (slot >= kSlotCount) continue;
    text::append_text(space_, component_slots_[slot], character);
  }

  for (float k = 1; k <= 3; k += 1) {
    const int slot = text::round_to_integer(k);
    const std::int16_t value = text::round_to_integer(text::text_to_number(component_slots_[slot]));
    text::append_text(space_, palette_bytes_, text::char_from_code(space_, value));
  }
  for (int slot = 1; slot <= 3; ++slot) text::assign_text(space_, component_slots_[slot], "");
}

void write_binary_palette(files::Channels& channels, text::StringSpace& space, const Text& base_name,
                          const Text& palette_bytes) {
  channels.open_channel(text::concatenate(space, base_name, ".BPA"), kChannelOut, files::Mode::kOutput);
  channels.write_line_to_channel(kChannelOut, palette_bytes);
  channels.close_channels({kChannelOut});
}

}  // namespace veldrask::palette
