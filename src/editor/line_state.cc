/*
 * Turns keys and standard input bytes into actions, and applies those to a line's text, position
 * and insert mode. The classify functions pick the action, and LineState::apply carries it out.
 * Text enters through store, which keeps the length limit; store_typed first cuts a group to what
 * fits. Edits return a Redraw: where to draw from, how many blanks cover lost bytes, and whether
 * the bell rings. Nothing is drawn here, so the caller must act on the Redraw and then place the
 * cursor at the position.
 */
#include "editor/line_state.h"

#include <algorithm>

#include "host/ranges.h"

namespace veldrask::editor {

namespace {

using host::in;

// Control codes 1..31 (index = code). Esc (27) counts as Ctrl-U.
constexpr Action kControlActions[32] = {
    Action::kIgnore,        // 0: never looked up here
    Action::kStore,         // 1 Ctrl-A
    Action::kWordLeft,      // 2 Ctrl-B
    Action::kUserBreak,     // 3 Ctrl-C
    Action::kStore,         // 4 Ctrl-D
    Action::kDeleteToEnd,   // 5 Ctrl-E
    Action::kWordRight,     // 6 Ctrl-F
    Action::kBell,          // 7 Ctrl-G
    Action::kBackspace,     // 8 Ctrl-H
    Action::kTab,           // 9 Ctrl-I
    Action::kOverwrite,     // 10 Ctrl-J
    Action::kHome,          // 11 Ctrl-K
    Action::kBell,          // 12 Ctrl-L
    Action::kAccept,        // 13 Ctrl-M
    Action::kEnd,           // 14 Ctrl-N
    Action::kStore,         // 15 Ctrl-O
    Action::kStore,         // 16 Ctrl-P
    Action::kStore,         // 17 Ctrl-Q
    Action::kToggleInsert,  // 18 Ctrl-R
    Action::kStore,         // 19 Ctrl-S
    Action::kNoEffect,      // 20 Ctrl-T
    Action::kEraseLine,     // 21 Ctrl-U
    Action::kStore,         // 22 Ctrl-V
    Action::kStore,         // 23 Ctrl-W
    Action::kStore,         // 24 Ctrl-X
    Action::kStore,         // 25 Ctrl-Y
    Action::kStore,         // 26 Ctrl-Z
    Action::kEraseLine,     // 27 Esc
    Action::kRight,         // 28 Ctrl-backslash
    Action::kLeft,          // 29 Ctrl-]
    Action::kBell,          // 30 Ctrl-^
    Action::kBell,          // 31 Ctrl-_
};

constexpr std::uint8_t kIgnoredCharacter = 253;
constexpr std::uint8_t kStoredForNul = 254;

// Bytes 0-9, A-Z and a-z: what the word moves step over.
bool is_word_byte(std::uint8_t byte) { return in(byte, '0', '9') || in(byte, 'A', 'Z') || in(byte, 'a', 'z'); }

Action extended_action(std::uint8_t scan) {
  namespace sc = host::scan;
  switch (scan) {
    case sc::kHome:
      return Action::kHome;
    case sc::kEnd:
      return Action::kEnd;
    case sc::kLeft:
      return Action::kLeft;
    case sc::kRight:
      return Action::kRight;
    case sc::kCtrlLeft:
      return Action::kWordLeft;
    case sc::kCtrlRight:
      return Action::kWordRight;
    case sc::kCtrlEnd:
      return Action::kDeleteToEnd;
    case sc::kInsert:
      return Action::kToggleInsert;
    case sc::kDelete:
      return Action::kDeleteChar;
    default:
      break;
  }
  // The other keys of the keyboard services ring the bell (Ctrl-2,
  // Shift-Tab, Alt with a letter, digit, minus or equals, Up, PgUp, Down,
  // PgDn, Ctrl-Home, Ctrl-PgUp, Ctrl-PgDn, Ctrl-PrtSc, the F keys with
  // Shift, Ctrl or Alt); F1..F12 and every code that is none of theirs do
  // nothing.
  return host::extended_class(scan) == host::ExtendedClass::kKey ? Action::kBell : Action::kIgnore;
}

// Codes below 32 index the table, so the test for 32 also keeps the index in range. The byte is
// carried only for a store; other actions get 0.
KeyAction control_or_character(std::uint8_t code) {
  if (code >= 32) return {Action::kStore, code};
  const Action action = kControlActions[code];
  return {action, action == Action::kStore ? code : std::uint8_t{0}};
}

}  // namespace

KeyAction classify_key(PcKey key) {
  const std::uint8_t code = key.char_code;
  if (code == 0) {
    if (key.scan_code == 0) return {Action::kUserBreak, 0};  // Ctrl-Break
    return {extended_action(key.scan_code), 0};
  }
  // These two codes mark an extended key only together with a scan code. With scan code 0, as
  // classify_stdin_byte passes, they are treated as plain characters.
  if ((code == host::kCursorBlockCode || code == host::kUnknownKeyCode) && key.scan_code != 0) {
    return {extended_action(key.scan_code), 0};
  }
  if (code == kIgnoredCharacter) return {Action::kIgnore, 0};
  return control_or_character(code);
}

KeyAction classify_stdin_byte(std::uint8_t byte) {
  // Byte 0 would be Ctrl-Break as a key.
  if (byte == 0) return {Action::kStore, kStoredForNul};
  return classify_key(PcKey{byte, 0});
}

// Cursor moves return an empty Redraw because the text is unchanged; the caller reads the new
// position separately. Storing, Backspace, Delete and Tab keep the insert mode, while the moves
// and the erasing actions leave it.
Redraw LineState::apply(KeyAction key) {
  switch (key.action) {
    case Action::kIgnore:
    case Action::kNoEffect:
      return {};
    case Action::kBell:
      return {Redraw::kNothing, 0, true};
    case Action::kStore:
      // The view points into the by-value parameter, which lives until store has copied the byte.
      return store(std::string_view(reinterpret_cast<const char*>(&key.byte), 1));
    case Action::kBackspace:
      return backspace();
    case Action::kDeleteChar:
      return delete_char();
    case Action::kTab:
      return tab();
    case Action::kEraseLine:
      return erase_line();
    case Action::kDeleteToEnd:
      return delete_to_end();
    case Action::kHome:
      set_overwrite();
      home();
      return {};
    case Action::kEnd:
      set_overwrite();
      end();
      return {};
    case Action::kLeft:
      set_overwrite();
      left();
      return {};
    case Action::kRight:
      return right();
    case Action::kWordLeft:
      set_overwrite();
      word_left();
      return {};
    case Action::kWordRight:
      set_overwrite();
      word_right();
      return {};
    case Action::kToggleInsert:
      toggle_insert();
      return {};
    case Action::kAccept:
    case Action::kOverwrite:
    case Action::kUserBreak:
      set_overwrite();
      return {};
  }
  return {};
}

// Stores all of the bytes or none: a text that would pass the limit leaves the line as it was and
// rings the bell.
Redraw LineState::store(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int count = static_cast<int>(bytes.size());
  // With length 10 and position 8, three bytes give length 13 when inserted but 11 when they
  // overwrite.
  const int new_length = insert_ ? length() + count : std::max(length(), position_ + count);
  if (new_length > kMaxLineLength) return {Redraw::kNothing, 0, true};
  const int from = position_;
  if (insert_) {
    text_.insert(static_cast<std::size_t>(position_), bytes);
  } else {
    // Only the bytes that exist are replaced and the rest extend the line: "xy" at position 2 of
    // "abc" gives "abxy". At the end of the line this is a plain append.
    text_.replace(static_cast<std::size_t>(position_),
                  std::min<std::size_t>(bytes.size(), text_.size() - static_cast<std::size_t>(position_)), bytes);
  }
  position_ += count;
  return {from, 0, false};
}

Redraw LineState::store_typed(std::string_view bytes) {
  // Overwriting keeps the length until the position passes it; inserting
  // adds to it.
  const int room = std::max(0, kMaxLineLength - (insert_ ? length() : position_));
  if (static_cast<int>(bytes.size()) <= room) return store(bytes);
  // With room for 5 of 16 bytes, the first 5 are stored. With no room the piece is empty, store
  // changes nothing, and the bell still rings.
  Redraw redraw = store(bytes.substr(0, static_cast<std::size_t>(room)));
  redraw.bell = true;
  return redraw;
}

// Leaves the position alone. Removing byte 1 of 5 redraws positions 1 to 3, then puts one blank
// over the old last cell.
Redraw LineState::remove(int at) {
  text_.erase(static_cast<std::size_t>(at), 1);
  return {at, 1, false};
}

Redraw LineState::backspace() {
  if (text_.empty()) return {};
  // At the start of the line, Backspace removes the first byte and the position stays 0.
  if (position_ == 0) return remove(0);
  --position_;
  return remove(position_);
}

Redraw LineState::delete_char() {
  if (position_ >= length()) return {};
  return remove(position_);
}

Redraw LineState::tab() {
  // From 1 to 8 blanks, up to the next multiple of 8 in the line, not on the screen: position 5
  // takes 3, position 8 takes 8.
  const int blanks = 8 - position_ % 8;
  return store(std::string(static_cast<std::size_t>(blanks), ' '));
}

Redraw LineState::erase_line() {
  set_overwrite();
  // Taken before the text is cleared, since it tells how many cells to blank.
  const int lost = length();
  text_.clear();
  position_ = 0;
  if (lost == 0) return {};
  return {0, lost, false};
}

Redraw LineState::delete_to_end() {
  set_overwrite();
  // At position 2 of a 6-byte line, 4 bytes are lost and blanked from position 2.
  const int lost = length() - position_;
  if (lost == 0) return {};
  text_.erase(static_cast<std::size_t>(position_));
  return {position_, lost, false};
}

Redraw LineState::right() {
  set_overwrite();
  if (position_ < length()) {
    ++position_;
    return {};
  }
  // At the end of the line the move appends a blank, or rings the bell when the line is full.
  return store(" ");
}

void LineState::left() {
  if (position_ > 0) --position_;
}

// Skips the separators before the position, then the word before them: in "ab, cd" it goes from 6
// to 4, then to 0.
void LineState::word_left() {
  auto byte_before = [this](int p) { return static_cast<std::uint8_t>(text_[static_cast<std::size_t>(p - 1)]); };
  while (position_ > 0 && !is_word_byte(byte_before(position_))) --position_;
  while (position_ > 0 && is_word_byte(byte_before(position_))) --position_;
}

// Leaves the current word, then skips separators to the next word's start: in "ab, cd" it goes
// from 0 to 4, then to the end at 6.
void LineState::word_right() {
  auto byte_at = [this](int p) { return static_cast<std::uint8_t>(text_[static_cast<std::size_t>(p)]); };
  while (position_ < length() && is_word_byte(byte_at(position_))) ++position_;
  while (position_ < length() && !is_word_byte(byte_at(position_))) ++position_;
}

}  // namespace veldrask::editor
