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
//   as the reader's steps, so error 14 arises at the same step it would
//   (an entry is split in whole runs, or converted from its own bytes with
//   its slots charged at once, only where no step of the split can fail,
//   which gives the slots and the charge of the steps one by one);
// - slot indexes, positions and counters are single-precision reals and
//   pass through round_to_integer, as the loops they drive;
// - a component's text is converted with text_to_number and then rounded,
//   one component after another, so error 5, 6 or 13 names the first bad
//   one.
// Folding the steps into loops over tables or helpers would change which
// error a broken file reports first.
#include "palette/palette.h"

#include <algorithm>

#include "input/input.h"

namespace veldrask::palette {

using text::Text;

ReadOutcome PaletteReader::read_text_palette(const Text& base_name) {
  channels_.open_channel(text::concatenate(space_, base_name, ".pal"), kChannelIn, files::Mode::kInput);
  // Room for the 768 bytes at once; only their length is charged.
  palette_bytes_.reserve(3 * kColorCount);

  // Each header item is tested right after it is read, so a failed test
  // leaves the later items unread.
  Text header_text;
  input::assign_file_item(channels_, space_, kChannelIn, header_text);
  if (header_text != "JASC-PAL") return {kNotJasc};
  input::assign_file_item(channels_, space_, kChannelIn, header_text);
  if (header_text != "0100") return {kBadVersion};
  input::assign_file_item(channels_, space_, kChannelIn, header_text);
  if (header_text != "256") return {kBadCount};

  Text entry_text;
  // The counters are single-precision reals, as the loops they drive.
  for (float entry = 1; entry <= kColorCount; entry += 1) {
    input::assign_file_item(channels_, space_, kChannelIn, entry_text);
    convert_entry(entry_text);
  }

  channels_.close_channels({kChannelIn});
  return {};
}

void PaletteReader::convert_entry(const Text& entry_text) {
  if (walk_ == EntryWalk::kRunsWhereSafe && convert_short_entry(entry_text)) return;
  if (walk_ == EntryWalk::kRunsWhereSafe && walk_cannot_fail(entry_text.size())) {
    split_by_runs(entry_text);
  } else {
    split_by_characters(entry_text);
  }

  for (float k = 1; k <= 3; k += 1) {
    const int slot = text::round_to_integer(k);
    const std::int16_t value = text::round_to_integer(text::text_to_number(component_slots_[slot]));
    text::append_char_from_code(space_, palette_bytes_, value);
  }
  for (int slot = 1; slot <= 3; ++slot) text::assign_text(space_, component_slots_[slot], "");
}

// An entry with at most two blanks, while slots 1 to 3 are empty and the
// space has room for the entry twice over: the walk one character at a
// time could not fail on it (see walk_cannot_fail; no character goes
// beyond slot 3, and its counters are whole numbers that round to
// themselves), and would leave the entry's components in slots 1 to 3 and
// their bytes charged. So the components are taken from the entry
// itself, the charge made at once, and the slots filled only if a
// conversion fails, which leaves them as the walk would have; on success
// the charge is given back, as emptying the slots gives it back.
bool PaletteReader::convert_short_entry(std::string_view entry) {
  if (!component_slots_[1].empty() || !component_slots_[2].empty() || !component_slots_[3].empty()) return false;
  if (entry.size() > static_cast<std::size_t>(text::kMaxTextLength) ||
      space_.budget() - space_.used() <= 2 * entry.size()) {
    return false;
  }
  std::array<std::string_view, 3> components{};
  std::size_t blanks = 0;
  const char* start = entry.data();
  const char* const end = entry.data() + entry.size();
  for (const char* c = start; c != end; ++c) {
    if (*c != ' ') continue;
    if (blanks == 2) return false;
    components[blanks++] = std::string_view(start, static_cast<std::size_t>(c - start));
    start = c + 1;
  }
  components[blanks] = std::string_view(start, static_cast<std::size_t>(end - start));
  const std::size_t charged = entry.size() - blanks;
  space_.change(0, charged);
  try {
    for (const std::string_view component : components) {
      text::append_char_from_code(space_, palette_bytes_, text::round_to_integer(text::text_to_number(component)));
    }
  } catch (...) {
    for (int slot = 1; slot <= 3; ++slot) component_slots_[slot].assign(components[slot - 1]);
    throw;
  }
  space_.change(charged, 0);
  return true;
}

// The rule itself: each character taken as a text of its own, a blank
// moving on to the next slot, every other character appended to its slot.
void PaletteReader::split_by_characters(const Text& entry_text) {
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
}

// The same slots, each run between blanks appended at once. The positions
// and the slot index count in steps of one up to 32767 at most, which a
// single-precision real holds exactly, so whole numbers count them here.
void PaletteReader::split_by_runs(const Text& entry_text) {
  const std::string_view entry = entry_text;
  std::size_t start = 0;
  for (int slot = 1; slot < kSlotCount; ++slot) {
    const std::size_t blank = entry.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? entry.size() : blank;
    if (end > start) text::append_text(space_, component_slots_[slot], entry.substr(start, end - start));
    if (blank == std::string_view::npos) return;
    start = blank + 1;
  }
}

// Each character makes a one-byte text (a charge that passes at once) and
// adds at most one byte to a slot and to what the space holds: with room
// for the longest slot grown by the whole entry, and for the entry twice,
// no check on the way can fail.
bool PaletteReader::walk_cannot_fail(std::size_t length) const {
  std::size_t longest = 0;
  for (int slot = 1; slot < kSlotCount; ++slot) longest = std::max(longest, component_slots_[slot].size());
  const std::size_t room = space_.budget() - space_.used();
  return longest + length <= static_cast<std::size_t>(text::kMaxTextLength) && room > longest + 2 * length;
}

void write_binary_palette(files::Channels& channels, text::StringSpace& space, const Text& base_name,
                          const Text& palette_bytes) {
  channels.open_channel(text::concatenate(space, base_name, ".BPA"), kChannelOut, files::Mode::kOutput);
  channels.write_line_to_channel(kChannelOut, palette_bytes);
  channels.close_channels({kChannelOut});
}

}  // namespace veldrask::palette
