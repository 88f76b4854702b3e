// Console key events as PC keys: one row per key event, with the fields the
// console fills in. Rows marked "Wine" are the events Wine 8 delivers in
// tmux; the others are what a Windows console gives.
#include "host/windows/key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrask::host::windows {
namespace {

using namespace key_state;

// The control key state with no modifier and no lock bit set. It is only ever the state argument;
// a zero scan code or character is written as a plain 0.
constexpr std::uint32_t kNone = 0;
// Both bits have to be set together. With this pair the Q key still types its character and gives
// key('@', 16), whereas right Alt by itself acts as plain Alt: the Alt-0 row expects the extended
// code 129.
constexpr std::uint32_t kCtrlAltGr = kRightAlt | kLeftCtrl;  // AltGr as Windows reports it

// Builds a key press for a row. The virtual key and the scan code are neighbours of the same type,
// so swapping them compiles without complaint and tests a different key.
KeyEventRecord down(std::uint16_t virtual_key, std::uint16_t scan, wchar_t character, std::uint32_t state) {
  // The values go in by position and must keep the order of the record's members. The first is
  // fixed to true here, which is why the two rows for a released key spell out the whole record
  // with false.
  return KeyEventRecord{true, 1, virtual_key, scan, character, state};
}

// The outcome that delivers a key. The character code comes first, while down() takes the scan
// code before the character: down(13, 28, 13, kNone) goes with key(13, 28). A character code of 0
// marks an extended key, told apart by its scan code, as in key(0, 75) for Left.
KeyOutcome key(std::uint8_t code, std::uint8_t scan) { return {KeyOutcome::Kind::kKey, PcKey{code, scan}}; }
// Empty braces leave the kind at its default, so the rows that expect nothing rest on that default
// being Kind::kNothing. It is not the same as key(0, 0), a delivered key, which Ctrl-Break
// expects.
constexpr KeyOutcome kNothing{};
// Expected where the event brings a character that has no PC code, such as the euro sign, 0x20AC,
// or half of a surrogate pair, 0xD83D.
constexpr KeyOutcome kBell{KeyOutcome::Kind::kBell, {}};

// One case of the table. The text only labels a failure, so it can be reworded freely; the other
// two members decide the result.
struct Row {
  const char* what;
  KeyEventRecord event;
  KeyOutcome expected;
};

// Each row is a single event judged by itself, so a composed character arrives whole in the record
// of Alt's release. Modifiers move an extended key to another code: F1 is 59, with Shift 84, with
// Ctrl 94, with Alt 104, and Alt-F10 keeps the same distance, 68 + 45 = 113. F11 and F12 do not
// follow on from F10 but start at 133. Where the console leaves the scan code 0, the expected one
// is still the key's own: 46 for Ctrl-C, 71 for Home.
const Row kRows[] = {
    // Keys with characters and their own codes.
    {"Enter (Wine)", down(13, 28, 13, kNone), key(13, 28)},
    {"Ctrl-Enter", down(13, 28, 10, kLeftCtrl), key(10, 28)},
    {"Alt-Enter", down(13, 28, 13, kLeftAlt), key(0, 28)},
    {"keypad Enter", down(13, 28, 13, kEnhancedKey), key(13, 28)},
    {"Backspace (Wine)", down(8, 14, 8, kNone), key(8, 14)},
    {"Ctrl-Backspace", down(8, 14, 127, kLeftCtrl), key(127, 14)},
    {"Alt-Backspace", down(8, 14, 8, kLeftAlt), key(0, 14)},
    {"Esc (Wine: no character)", down(27, 1, 0, kNone), key(27, 1)},
    {"Esc", down(27, 1, 27, kNone), key(27, 1)},
    {"Alt-Esc", down(27, 1, 27, kLeftAlt), key(0, 1)},
    {"Tab (Wine)", down(9, 15, 9, kNone), key(9, 15)},
    {"Shift-Tab", down(9, 15, 9, kShift), key(0, 15)},
    {"Ctrl-Tab", down(9, 15, 9, kRightCtrl), key(0, 148)},
    {"Alt-Tab", down(9, 15, 9, kLeftAlt), key(0, 165)},
    // Characters.
    {"a (Wine)", down('A', 30, 'a', kNone), key('a', 30)},
    {"Z (Wine)", down('Z', 44, 'Z', kShift), key('Z', 44)},
    {"- (Wine)", down(189, 12, '-', kNone), key('-', 12)},
    {"keypad 4 with NumLock", down(0x64, 75, '4', kNumLock), key('4', 75)},
    {"pasted x without a key (Wine)", down(0, 0, 'x', kNone), key('x', 45)},
    {"Ctrl-A (Wine)", down('A', 30, 1, kLeftCtrl), key(1, 30)},
    {"Ctrl-C", down('C', 46, 3, kLeftCtrl), key(3, 46)},
    {"Ctrl-C without a make code", down('C', 0, 3, kLeftCtrl), key(3, 46)},
    {"Ctrl-2 (Ctrl-@)", down('2', 3, 0, kLeftCtrl), key(0, 3)},
    {"e acute from tmux (Wine)", down(0, 0, 0x00E9, kNone), key(130, 0)},
    {"e acute on its own key", down('2', 3, 0x00E9, kNone), key(130, 0)},
    {"alpha, code 224, is no cursor key", down(0, 0, 0x03B1, kNone), key(224, 0)},
    {"smiling face (Wine)", down(0, 0, 0x263A, kNone), key(1, 0)},
    {"AltGr-Q typing @", down('Q', 16, '@', kCtrlAltGr), key('@', 16)},
    {"euro sign: no code", down(0, 0, 0x20AC, kNone), kBell},
    {"half of a surrogate pair", down(0, 0, 0xD83D, kNone), kBell},
    // Alt with keys that type.
    {"Alt-a (Wine)", down('A', 30, 'a', kLeftAlt), key(0, 30)},
    {"Alt-a without a make code", down('A', 0, 'a', kLeftAlt), key(0, 30)},
    {"Alt-1 (Wine)", down('1', 2, '1', kLeftAlt), key(0, 120)},
    {"Alt-0", down('0', 11, '0', kRightAlt), key(0, 129)},
    {"Alt-minus", down(189, 12, '-', kLeftAlt), key(0, 130)},
    {"Alt-equals", down(187, 13, '=', kLeftAlt), key(0, 131)},
    {"Alt-[", down(219, 26, '[', kLeftAlt), key(0, 26)},
    {"Alt-/", down(191, 53, '/', kLeftAlt), key(0, 53)},
    // The ends of the rows of keys that type, and keys beside them.
    {"Alt-]", down(221, 27, ']', kLeftAlt), key(0, 27)},
    {"Alt-`", down(192, 41, '`', kLeftAlt), key(0, 41)},
    {"Alt-backslash", down(220, 43, '\\', kLeftAlt), key(0, 43)},
    {"Alt-Q", down('Q', 16, 'q', kLeftAlt), key(0, 16)},
    {"Alt-space types a blank", down(' ', 57, ' ', kLeftAlt), key(' ', 57)},
    {"Alt with the key beside left Shift", down(0xE2, 86, '<', kLeftAlt), kNothing},
    {"Alt with the keypad's *", down(0x6A, 55, '*', kLeftAlt), kNothing},
    {"Alt and a keypad digit composes", down(0x61, 79, 0, kLeftAlt | kNumLock), kNothing},
    {"the composed character comes with Alt's release", KeyEventRecord{false, 1, 0x12, 56, 0x00E9, kNone}, key(130, 0)},
    // Cursor keys and function keys: extended codes.
    {"Left (Wine)", down(37, 75, 0, kNone), key(0, 75)},
    {"grey Left", down(37, 75, 0, kEnhancedKey), key(0, 75)},
    {"Shift-Left", down(37, 75, 0, kShift | kEnhancedKey), key(0, 75)},
    {"Ctrl-Left (Wine)", down(37, 75, 0, kLeftCtrl), key(0, 115)},
    {"Alt-Left (Wine)", down(37, 75, 0, kLeftAlt), key(0, 155)},
    {"Ctrl-Right (Wine)", down(39, 77, 0, kLeftCtrl), key(0, 116)},
    {"Right", down(39, 77, 0, kEnhancedKey), key(0, 77)},
    {"Up", down(38, 72, 0, kNone), key(0, 72)},
    {"Ctrl-Up", down(38, 72, 0, kLeftCtrl), key(0, 141)},
    {"Down", down(40, 80, 0, kNone), key(0, 80)},
    {"Alt-Down", down(40, 80, 0, kLeftAlt), key(0, 160)},
    {"Home", down(36, 71, 0, kEnhancedKey), key(0, 71)},
    {"Home without a make code", down(36, 0, 0, kNone), key(0, 71)},
    {"Ctrl-Home (Wine)", down(36, 71, 0, kLeftCtrl), key(0, 119)},
    {"End", down(35, 79, 0, kNone), key(0, 79)},
    {"Ctrl-End (Wine)", down(35, 79, 0, kLeftCtrl), key(0, 117)},
    {"PgUp (Wine)", down(33, 73, 0, kNone), key(0, 73)},
    {"Ctrl-PgUp", down(33, 73, 0, kLeftCtrl), key(0, 132)},
    {"PgDn", down(34, 81, 0, kNone), key(0, 81)},
    {"Ctrl-PgDn", down(34, 81, 0, kLeftCtrl), key(0, 118)},
    {"Ins (Wine)", down(45, 82, 0, kNone), key(0, 82)},
    {"Ctrl-Ins", down(45, 82, 0, kLeftCtrl), key(0, 146)},
    {"Del (Wine)", down(46, 83, 0, kNone), key(0, 83)},
    {"Alt-Del", down(46, 83, 0, kLeftAlt), key(0, 163)},
    {"F1 (Wine)", down(112, 59, 0, kNone), key(0, 59)},
    {"F10", down(121, 68, 0, kNone), key(0, 68)},
    {"Shift-F1 (Wine)", down(112, 59, 0, kShift), key(0, 84)},
    {"Ctrl-F1 (Wine)", down(112, 59, 0, kLeftCtrl), key(0, 94)},
    {"Alt-F1", down(112, 59, 0, kLeftAlt), key(0, 104)},
    {"Alt-F10", down(121, 68, 0, kLeftAlt), key(0, 113)},
    {"Ctrl-Alt-F1: Alt wins", down(112, 59, 0, kLeftAlt | kLeftCtrl), key(0, 104)},
    {"F11", down(122, 87, 0, kNone), key(0, 133)},
    {"F12 (Wine)", down(123, 88, 0, kNone), key(0, 134)},
    {"Shift-F12", down(123, 88, 0, kShift), key(0, 136)},
    {"Ctrl-F11", down(122, 87, 0, kLeftCtrl), key(0, 137)},
    {"Alt-F12", down(123, 88, 0, kLeftAlt), key(0, 140)},
    {"Ctrl-Break", down(3, 70, 0, kLeftCtrl), key(0, 0)},
    // Nothing.
    {"key up (Wine)", KeyEventRecord{false, 1, 'A', 30, 'a', kNone}, kNothing},
    {"Shift alone (Wine)", down(16, 42, 0, kShift), kNothing},
    {"Ctrl alone (Wine)", down(17, 29, 0, kLeftCtrl), kNothing},
    {"Alt alone (Wine)", down(18, 56, 0, kLeftAlt), kNothing},
    {"Caps Lock", down(20, 58, 0, kCapsLock), kNothing},
    {"left Windows key", down(0x5B, 91, 0, kEnhancedKey), kNothing},
    {"menu key", down(0x5D, 93, 0, kEnhancedKey), kNothing},
    {"Pause", down(0x13, 69, 0, kNone), kNothing},
    {"Num Lock", down(0x90, 69, 0, kEnhancedKey), kNothing},
    {"Home as tmux sends it (Wine: no key at all)", down(0, 0, 0, kNone), kNothing},
    {"keypad 5 without NumLock", down(0x0C, 76, 0, kNone), kNothing},
};

// Puts an outcome into words for the failure message. The two kinds without a key return early, so
// whatever reaches the last line is printed as a key; a further kind would need its own line
// before it.
std::string describe(const KeyOutcome& outcome) {
  if (outcome.kind == KeyOutcome::Kind::kNothing) return "nothing";
  if (outcome.kind == KeyOutcome::Kind::kBell) return "bell";
  // std::to_string prints both codes as decimal numbers, so control codes stay readable: Left
  // appears as {0,75}, in the order key() takes them.
  return "{" + std::to_string(outcome.key.char_code) + "," + std::to_string(outcome.key.scan_code) + "}";
}

// Runs the whole table as one test, so a new case needs only a new row.
TEST(KeyTranslation, EachEventGivesThePcKey) {
  for (const Row& row : kRows) {
    // Kept in a variable so that the comparison and the message speak of the same call.
    const KeyOutcome got = translate_key(row.event);
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row. The
    // label is needed because all rows fail at this same line; a message would end like "Left
    // (Wine): got nothing, expected {0,75}".
    EXPECT_EQ(got, row.expected) << row.what << ": got " << describe(got) << ", expected " << describe(row.expected);
  }
}

}  // namespace
}  // namespace veldrask::host::windows
