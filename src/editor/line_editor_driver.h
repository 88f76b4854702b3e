// The line editor's driver, open to tests: it reads keys, applies them to a
// LineState and draws the line through the console.
#pragma once

#include <functional>

#include "console/console.h"
#include "text/text.h"

namespace veldrask::console::editing {

// Characters typed ahead are stored and drawn together, this many at most.
inline constexpr int kTypeAheadGroup = 16;

// Where the keys come from while standard input is the console.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool key_waiting() = 0;
  virtual PcKey read_key() = 0;
};

// The console's own keyboard.
class ConsoleKeyboard : public Keyboard {
 public:
  explicit ConsoleKeyboard(Console& console) : console_(console) {}
  bool key_waiting() override { return console_.key_waiting(); }
  PcKey read_key() override { return console_.read_key(); }

 private:
  Console& console_;
};

// Edits one line, from the cursor cell, until Enter. Keys come from
// `keyboard`, or from the console's redirected standard input when standard
// input is not the console. Ctrl-C and Ctrl-Break call `user_break` (which
// does not return) after moving the cursor to the end of the typed text.
text::Text run_line_editor(Console& console, Keyboard& keyboard, const std::function<void()>& user_break);

}  // namespace veldrask::console::editing
