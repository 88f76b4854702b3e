// The keyboard item: a prompt, one edited line, and the one item in it.
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "editor/line_editor.h"
#include "error/messages.h"
#include "error/numbered_error.h"
#include "input/input.h"

namespace veldrask::input {

namespace {

constexpr std::string_view kQuestion = "? ";

// Byte by byte, so that a prompt that does not fit in the row simply wraps.
void put_text(console::Console& console, std::string_view bytes) {
  for (const char byte : bytes) console.output().put_char(static_cast<std::uint8_t>(byte));
}

}  // namespace

text::Text read_keyboard_item(console::Console& console, text::StringSpace& space, std::string_view prompt) {
  for (;;) {
    put_text(console, prompt);
    put_text(console, kQuestion);
    const text::Text line = editor::edit_line(console);
    // From the row the cursor stood on when Enter was pressed. A redirected
    // standard output gets its 13 10 and the screen a line end of its own.
    console.output().line_end();
    if (!console.output().stdout_is_console()) console.output().echo_line_end();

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
      console.output().line_end();
      put_text(console, message_text(error.number()));
    }

    // Refused: a blank row, the message, and the prompt again on the next row.
    console.output().line_end();
    put_text(console, message_text(msg::kRedoFromStart));
    console.output().line_end();
  }
}

}  // namespace veldrask::input
