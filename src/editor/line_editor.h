// The keyboard line editor: one line of at most 255 bytes, typed and edited
// on the console, returned when the user presses Enter.
#pragma once

#include "console/clients.h"
#include "host/pc_key.h"
#include "text/text.h"

namespace veldrask::editor {

using host::PcKey;

// Characters typed ahead are stored and drawn together, this many at most
// at a time; what passes the line's limit is left out with the bell.
inline constexpr int kTypeAheadGroup = 16;

// Edits one line, from the cursor cell that the prompt left, until Enter.
// Every key comes from `keys`: the bytes of a redirected standard input are
// taken as that input's keys. Ctrl-C and Ctrl-Break end the run by the
// source's user_break after moving the cursor to the end of the typed text.
// A redirected standard input that runs out before a 13 raises error 62.
text::Text run_line_editor(console::EditorConsole& console, console::KeySource& keys);

// The same with the console's own keys.
text::Text edit_line(console::EditorConsole& console);

}  // namespace veldrask::editor
