// The keyboard item: a prompt, one edited line, and the one item in it.
#include <string_view>

#include "console/console.h"
#include "editor/line_editor.h"
#include "error/messages.h"
#include "error/numbered_error.h"
#include "input/input.h"

namespace veldrask::input {

namespace {

constexpr std::string_view kQuestion = "? ";

}  // namespace

text::Text read_keyboard_item(console::Console& console, text::StringSpace& space, std::string_view prompt) {
  for (;;) {
    // A prompt that does not fit in the row simply wraps.
    console.write_wrapping(prompt);
    console.write_wrapping(kQuestion);
    const text::Text line = editor::edit_line(console);
    // From the row the cursor stood on when Enter was pressed. A redirected
    // standard output gets its 13 10 and the screen a line end of its own.
    console.line_end();
    if (!console.stdout_is_console()) console.echo_line_end();

    try {
      const ScanResult scanned = scan_item(line, 0);
      if (scanned.follower == Follower::kEnd) {
        space.require(scanned.item.size());
        return scanned.item;
      }
    } catch (const NumberedError& error) {
      // Only a lack of string space can stop the item's text being made; the
      // line is then refused with the error's text on a row of its own.
      if (error.number() != err::kOutOfStringSpace) throw;
      console.line_end();
      console.write_wrapping(message_text(error.number()));
    }

    // Refused: a blank row, the message, and the prompt again on the next row.
    console.line_end();
    console.write_wrapping(message_text(msg::kRedoFromStart));
    console.line_end();
  }
}

}  // namespace veldrask::input
