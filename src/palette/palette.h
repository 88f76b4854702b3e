// The text palette reader and the binary palette writer.
#pragma once

#include <array>
#include <string_view>

#include "files/files.h"
#include "text/text.h"

namespace veldrask::palette {

inline constexpr int kChannelIn = 1;
inline constexpr int kChannelOut = 2;
inline constexpr int kColorCount = 256;
inline constexpr int kSlotCount = 11;  // slots 0..10; slot 0 is never used

inline constexpr std::string_view kNotJasc = "ERROR! Not a Jasc palette.";
inline constexpr std::string_view kBadVersion = "ERROR! Incorrect version.";
inline constexpr std::string_view kBadCount = "ERROR! Incorrect number of colors.";

// How an entry is split into the component slots. Both ways give the same
// slots, the same charge to the string space and the same error at the same
// step; one character at a time is the rule itself, with every check made
// for every character, and the tests compare the two.
enum class EntryWalk {
  // Whole runs of characters between blanks, each appended to its slot at
  // once, where the entry cannot meet a limit on the way (every run of a
  // real palette); one character at a time otherwise. An entry of at most
  // three components (every entry of a real palette) is converted from its
  // own bytes, the slots charged for them but filled only when a
  // conversion fails.
  kRunsWhereSafe,
  kCharacterByCharacter,
};

struct ReadOutcome {
  std::string_view rejection;  // empty when the palette was converted
};

class PaletteReader {
 public:
  PaletteReader(files::Channels& channels, text::StringSpace& space, EntryWalk walk = EntryWalk::kRunsWhereSafe)
      : channels_(channels), space_(space), walk_(walk) {}

  // Opens base_name + ".pal" on channel 1, tests the header and converts the
  // 256 entries into palette_bytes(). A rejected header leaves channel 1 open.
  ReadOutcome read_text_palette(const text::Text& base_name);

  // Splits one entry into the component slots and appends its three bytes.
  void convert_entry(const text::Text& entry_text);

  const text::Text& palette_bytes() const { return palette_bytes_; }
  const text::Text& slot(int number) const { return component_slots_[number]; }

 private:
  // An entry that fits the shortcut of kRunsWhereSafe converted; false,
  // with nothing done, for any other.
  bool convert_short_entry(std::string_view entry);
  // The two ways of splitting an entry into the slots.
  void split_by_characters(const text::Text& entry_text);
  void split_by_runs(const text::Text& entry_text);
  // Whether no character of an entry of `length` bytes can meet the text
  // limit or the end of the string space, whatever slot it goes to.
  bool walk_cannot_fail(std::size_t length) const;

  files::Channels& channels_;
  text::StringSpace& space_;
  EntryWalk walk_;
  std::array<text::Text, kSlotCount> component_slots_{};
  text::Text palette_bytes_;
};

// Creates base_name + ".BPA" on channel 2 and writes the palette as one line.
void write_binary_palette(files::Channels& channels, text::StringSpace& space, const text::Text& base_name,
                          const text::Text& palette_bytes);

}  // namespace veldrask::palette
