// The keyboard line editor: one line of at most 255 bytes, typed and edited
// on the console, returned when the user presses Enter.
#pragma once

#include "console/console.h"
#include "text/text.h"

namespace veldrask::termination {
class Termination;
}

namespace veldrask::console {

inline constexpr int kMaxLineLength = 255;

// Runs the editor from the cursor cell that the prompt left. Returns the
// accepted line. Ctrl-C or Ctrl-Break ends the program through break_stop;
// a redirected standard input that runs out before a 13 raises error 62.
text::Text edit_line(Console& console, termination::Termination& termination);

}  // namespace veldrask::console
