// The line editor's logic without any I/O: how a key is classed, and what each
// editing operation does to the line, the editing position and the insert
// flag. Every operation reports what has to be drawn again; the editor in
// line_editor.cc does the drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/pc_key.h"

namespace veldrask::editor {

using host::PcKey;

// The longest line the editor takes, in bytes.
inline constexpr int kMaxLineLength = 255;

// What a key asks the editor to do.
enum class Action {
  kIgnore,        // nothing, no sound (F1..F12, unused scan codes, code 253)
  kBell,          // the bell, nothing else
  kStore,         // stores `byte`
  kAccept,        // Enter, Ctrl-M
  kBackspace,     // Backspace, Ctrl-H
  kDeleteChar,    // Del
  kTab,           // Tab, Ctrl-I
  kEraseLine,     // Esc, Ctrl-U
  kDeleteToEnd,   // Ctrl-End, Ctrl-E
  kHome,          // Home, Ctrl-K
  kEnd,           // End, Ctrl-N
  kLeft,          // Left, Ctrl-]
  kRight,         // Right, Ctrl-\ (types a blank at the end)
  kWordLeft,      // Ctrl-Left, Ctrl-B
  kWordRight,     // Ctrl-Right, Ctrl-F
  kToggleInsert,  // Ins, Ctrl-R
  kOverwrite,     // Ctrl-J, Ctrl-Enter: back to overwrite mode only
  kNoEffect,      // Ctrl-T
  kUserBreak,     // Ctrl-C, Ctrl-Break
};

struct KeyAction {
  Action action = Action::kIgnore;
  std::uint8_t byte = 0;  // the byte of a store
  bool operator==(const KeyAction&) const = default;
};

// A key as the keyboard delivers it: control codes 1..31, characters, the
// extended keys (character code 0, 224 or 240 with a scan code) and
// Ctrl-Break (0 with scan code 0).
KeyAction classify_key(PcKey key);

// A byte of a redirected standard input: the key with that code and no scan
// code, as classify_key() classes it (253 is ignored, 224 and 240 are
// characters), except that byte 0 is stored as 254.
KeyAction classify_stdin_byte(std::uint8_t byte);

// What an operation changed on the line.
struct Redraw {
  static constexpr int kNothing = -1;
  int from = kNothing;  // first position whose byte changed, or kNothing
  int blanks = 0;       // how many bytes the line lost (blanks to draw after it)
  bool bell = false;    // the bell sounds: refused, or bytes left out

  bool changed() const { return from != kNothing; }
  bool operator==(const Redraw&) const = default;
};

// The edited line: at most kMaxLineLength bytes, an editing position from 0
// to the length, and the insert flag (off: overwrite mode).
class LineState {
 public:
  const std::string& text() const { return text_; }
  int length() const { return static_cast<int>(text_.size()); }
  int position() const { return position_; }
  bool insert_mode() const { return insert_; }

  // Applies one key's action (kAccept and kUserBreak only switch insert mode
  // off, as those keys do; their real work belongs to the driver).
  Redraw apply(KeyAction key);

  // Stores the bytes at the editing position as typed: replacing the bytes
  // there in overwrite mode, pushing them right in insert mode. Refused
  // whole, with the bell, when the line would pass kMaxLineLength bytes.
  Redraw store(std::string_view bytes);
  // Stores characters typed one after another: as many of the first ones as
  // the line has room for, exactly what storing them one by one would keep;
  // the bell sounds for the rest.
  Redraw store_typed(std::string_view bytes);

 private:
  // The editing keys, each as apply() runs it.
  Redraw backspace();
  Redraw delete_char();
  Redraw tab();
  Redraw erase_line();
  Redraw delete_to_end();
  Redraw right();
  void home() { position_ = 0; }
  void end() { position_ = length(); }
  void left();
  void word_left();
  void word_right();
  void toggle_insert() { insert_ = !insert_; }
  void set_overwrite() { insert_ = false; }

  Redraw remove(int at);

  std::string text_;
  int position_ = 0;
  bool insert_ = false;
};

}  // namespace veldrask::editor
