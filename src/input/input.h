// Line and item input: items cut out of a typed line or out of a file.
#pragma once

#include <cstddef>

#include "files/files.h"
#include "text/text.h"

namespace veldrask::console {
class Console;
}

namespace veldrask::input {

// What follows an item once blanks, tabs and line feeds are passed over.
enum class Follower { kEnd, kComma, kOther };

struct ScanResult {
  text::Text item;
  Follower follower = Follower::kEnd;
  std::size_t next = 0;  // the position just after the follower
};

// Cuts one item out of `line` from `start` (0-based). No side effects.
ScanResult scan_item(std::string_view line, std::size_t start);
// scan_item(line, 0).item, cut out of the line's own bytes.
text::Text cut_first_item(std::string&& line);

// Writes the prompt and "? ", lets the user edit one line and returns its one
// item; a line with a second item is refused with "Redo from start" and asked
// for again. Ctrl-C or Ctrl-Break in the editor ends the run by the
// keyboard's endings.
text::Text read_keyboard_item(console::Console& console, text::StringSpace& space, std::string_view prompt);

// The next item from an input channel. Raises 52 for a bad or unopened
// channel, 62 for an output channel or the end of the file before the item,
// 5 for an item of more than 32766 bytes, 14 when it does not fit in the
// string space, and the read errors of the channel.
text::Text read_file_item(files::Channels& channels, text::StringSpace& space, int channel);

// What assign_text(space, variable, read_file_item(channels, space, channel))
// does, with the same errors in the same order and the same charge. An item
// that the channel's buffer holds whole, up to its line end, goes from the
// buffer into the variable without a text in between.
void assign_file_item(files::Channels& channels, text::StringSpace& space, int channel, text::Text& variable);

}  // namespace veldrask::input
