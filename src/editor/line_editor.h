// The keyboard line editor: one line of at most 255 bytes, typed and edited
// on the console, returned when the user presses Enter.
#pragma once

#include <functional>

#include "console/console.h"
#include "host/pc_key.h"
#include "text/text.h"

namespace veldrask::editor {

using host::PcKey;

// Characters typed ahead are stored and drawn together, this many at most
// at a time; what passes the line's limit is left out with the bell.
inline constexpr int kTypeAheadGroup = 16;

// Where the keys come from while standard input is the console.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool key_waiting() = 0;
  virtual PcKey read_key() = 0;
};

// Edits one line, from the cursor cell that the prompt left, until Enter.
// Keys come from `keys`, or from the console's redirected standard input
// when standard input is not the console. Ctrl-C and Ctrl-Break call
// `user_break` (which does not return) after moving the cursor to the end of
// the typed text. A redirected standard input that runs out before a 13
// raises error 62.
text::Text run_line_editor(console::Console& console, KeySource& keys, const std::function<void()>& user_break);

// The same with the console's own keyboard.
text::Text edit_line(console::Console& console, const std::function<void()>& user_break);

}  // namespace veldrask::editor
