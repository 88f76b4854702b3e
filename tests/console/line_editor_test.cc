// The line editor: key classing, the editing operations, and the editor
// drawing on a memory-only console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/line_editor_state.h"

namespace veldrask::console {
namespace {

using editing::Action;
using editing::classify_key;
using editing::classify_stdin_byte;
using editing::KeyAction;
using editing::LineState;
using editing::Redraw;

// Keys as the keyboard delivers them: {character code, scan code}.
constexpr PcKey kEnter{13, 28};
constexpr PcKey kBackspace{8, 14};
constexpr PcKey kTab{9, 15};
constexpr PcKey kEsc{27, 1};
constexpr PcKey kCtrlU{21, 22};
constexpr PcKey kCtrlE{5, 18};
constexpr PcKey kCtrlJ{10, 36};
constexpr PcKey kCtrlC{3, 46};
constexpr PcKey kCtrlBreak{0, 0};
constexpr PcKey kHome{0, 71};
constexpr PcKey kEnd{0, 79};
constexpr PcKey kLeft{0, 75};
constexpr PcKey kRight{0, 77};
constexpr PcKey kCtrlLeft{0, 115};
constexpr PcKey kCtrlRight{0, 116};
constexpr PcKey kCtrlEnd{0, 117};
constexpr PcKey kIns{0, 82};
constexpr PcKey kDel{0, 83};
constexpr PcKey kF1{0, 59};
constexpr PcKey kUp{0, 72};

// Each key gets scan code 0, so classify_key has the character code alone to go by: a typed 224 is
// stored, whereas 224 with scan code 71 is Home. A zero byte would come out as {0, 0}, the same
// pair as kCtrlBreak.
std::vector<PcKey> typed(std::string_view bytes) {
  std::vector<PcKey> keys;
  for (const char byte : bytes) keys.push_back({static_cast<std::uint8_t>(byte), 0});
  return keys;
}

// The left operand is taken by value, so a chain such as typed("abc") + kHome + typed("X") grows
// copies from left to right and leaves the operands as they were.
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<PcKey> operator+(std::vector<PcKey> a, PcKey b) {
  a.push_back(b);
  return a;
}

// Needed when a sequence starts with a single key, as in kIns + repeated(kIns, 1), which is two
// presses of Ins.
std::vector<PcKey> operator+(PcKey a, const std::vector<PcKey>& b) { return std::vector<PcKey>{a} + b; }

// The count must not be negative: the cast to size_t would turn it into a huge length.
std::vector<PcKey> repeated(PcKey key, int count) { return std::vector<PcKey>(static_cast<std::size_t>(count), key); }

TEST(LineEditorKeys, ClassesOfKeyboardKeys) {
  struct Case {
    PcKey key;
    KeyAction expected;
  };
  // The second value of an expected action is the byte to store, and 0 where the action stores
  // nothing. Character code and scan code are judged together: {224, 0} is a character, {224, 71}
  // is Home. Control codes without an editing meaning, such as 1, 4 and 26, are stored as they
  // are, while 7, 12, 30 and 31 ring.
  const std::vector<Case> cases = {
      {{'a', 30}, {Action::store, 'a'}},
      {{' ', 57}, {Action::store, ' '}},
      {{127, 14}, {Action::store, 127}},       // Ctrl-Backspace
      {{255, 0}, {Action::store, 255}},
      {{253, 0}, {Action::ignore, 0}},
      {{224, 0}, {Action::store, 224}},        // typed with Alt and the keypad
      {{240, 0}, {Action::store, 240}},
      {{224, 71}, {Action::home, 0}},          // grey Home of the enhanced keyboard
      {{240, 83}, {Action::delete_char, 0}},
      {{1, 30}, {Action::store, 1}},
      {{4, 32}, {Action::store, 4}},
      {{15, 24}, {Action::store, 15}},
      {{16, 25}, {Action::store, 16}},
      {{17, 16}, {Action::store, 17}},
      {{19, 31}, {Action::store, 19}},
      {{22, 47}, {Action::store, 22}},
      {{26, 44}, {Action::store, 26}},
      {{2, 48}, {Action::word_left, 0}},
      {kCtrlC, {Action::user_break, 0}},
      {kCtrlBreak, {Action::user_break, 0}},
      {kCtrlE, {Action::delete_to_end, 0}},
      {{6, 33}, {Action::word_right, 0}},
      {{7, 34}, {Action::bell, 0}},
      {kBackspace, {Action::backspace, 0}},
      {kTab, {Action::tab, 0}},
      {kCtrlJ, {Action::overwrite, 0}},
      {{11, 37}, {Action::home, 0}},
      {{12, 38}, {Action::bell, 0}},
      {kEnter, {Action::accept, 0}},
      {{14, 49}, {Action::end, 0}},
      {{18, 19}, {Action::toggle_insert, 0}},
      {{20, 20}, {Action::no_effect, 0}},
      {kCtrlU, {Action::erase_line, 0}},
      {kEsc, {Action::erase_line, 0}},
      {{28, 43}, {Action::right, 0}},
      {{29, 27}, {Action::left, 0}},
      {{30, 7}, {Action::bell, 0}},
      {{31, 12}, {Action::bell, 0}},
      {kHome, {Action::home, 0}},
      {kEnd, {Action::end, 0}},
      {kLeft, {Action::left, 0}},
      {kRight, {Action::right, 0}},
      {kCtrlLeft, {Action::word_left, 0}},
      {kCtrlRight, {Action::word_right, 0}},
      {kCtrlEnd, {Action::delete_to_end, 0}},
      {kIns, {Action::toggle_insert, 0}},
      {kDel, {Action::delete_char, 0}},
  };
  for (const Case& c : cases) {
    // The casts to int make a failure print both codes as numbers instead of raw characters.
    EXPECT_EQ(classify_key(c.key), c.expected) << int(c.key.char_code) << "/" << int(c.key.scan_code);
  }
}

TEST(LineEditorKeys, ScanCodesThatRingOrDoNothing) {
  // These scan codes must ring with character code 0 and with 224 alike, so both prefixes of an
  // extended key are tried. 72 is kUp, and 30 is the second bell in the "up rings" case further
  // down.
  const std::vector<int> bells = {3,  15, 16, 25, 30, 38, 44,  50,  72,  73,  80,  81,
                                  84, 93, 94, 103, 104, 114, 118, 119, 120, 131, 132, 135, 140};
  // These are ignored without a bell, checked with character code 0. The list includes 59, which
  // is kF1.
  const std::vector<int> silent = {1,  2,  4,  14, 26, 29, 39, 43, 51, 58, 59,  68,  69,
                                   70, 74, 76, 78, 133, 134, 141, 145, 148, 200, 255};
  for (const int scan : bells) {
    EXPECT_EQ(classify_key({0, static_cast<std::uint8_t>(scan)}).action, Action::bell) << scan;
    EXPECT_EQ(classify_key({224, static_cast<std::uint8_t>(scan)}).action, Action::bell) << scan;
  }
  for (const int scan : silent) {
    EXPECT_EQ(classify_key({0, static_cast<std::uint8_t>(scan)}).action, Action::ignore) << scan;
  }
}

// A redirected input has no scan codes, so the byte alone decides. Control bytes keep their
// editing meaning, as 13 accepts and 27 erases the line, but two bytes differ from the keyboard: 0
// is stored as 254 rather than being a break, and 253 is stored rather than dropped.
TEST(LineEditorKeys, BytesOfARedirectedStandardInput) {
  EXPECT_EQ(classify_stdin_byte(0), (KeyAction{Action::store, 254}));
  EXPECT_EQ(classify_stdin_byte(13), (KeyAction{Action::accept, 0}));
  EXPECT_EQ(classify_stdin_byte(10), (KeyAction{Action::overwrite, 0}));
  EXPECT_EQ(classify_stdin_byte(8), (KeyAction{Action::backspace, 0}));
  EXPECT_EQ(classify_stdin_byte(9), (KeyAction{Action::tab, 0}));
  EXPECT_EQ(classify_stdin_byte(27), (KeyAction{Action::erase_line, 0}));
  EXPECT_EQ(classify_stdin_byte(21), (KeyAction{Action::erase_line, 0}));
  EXPECT_EQ(classify_stdin_byte(3), (KeyAction{Action::user_break, 0}));
  EXPECT_EQ(classify_stdin_byte(127), (KeyAction{Action::store, 127}));
  EXPECT_EQ(classify_stdin_byte(224), (KeyAction{Action::store, 224}));
  EXPECT_EQ(classify_stdin_byte(253), (KeyAction{Action::store, 253}));
}

// Keys applied to a fresh line: the line, the editing position, the insert
// flag and how many times the bell sounded.
struct EditCase {
  const char* name;
  std::vector<PcKey> keys;
  std::string text;
  // Counted from 0, so it equals the length when the cursor stands behind the last character:
  // "sunset" ends at 6.
  int position;
  bool insert;
  // Cases that stay silent leave this out and so also assert that no bell rang.
  int bells = 0;
};

// A full line. One more byte at its end makes 256 and is refused with a bell.
const std::string k255(255, 'a');

// Tab stops lie at multiples of 8. At 247 a tab needs one blank and ends at 248; at 250 it would
// need six and reach 256, past the limit of 255, so nothing is stored and the bell rings. In
// overwrite mode a full line still takes a tab from 240, which replaces bytes 240 to 247 and
// leaves the last seven, but not one from 248, which would again end at 256.
std::vector<EditCase> edit_cases() {
  // Word moves go to the first letter or digit of a word. In "foo, bar+baz" the words start at 0,
  // 5 and 9, so going left from 12 gives 9, then 5. The literal "a\xfd" "b" is split because a hex
  // escape would otherwise take the b as another digit.
  return {
      {"nothing typed", {}, "", 0, false},
      {"typed", typed("sunset"), "sunset", 6, false},
      {"overwrite", typed("abc") + kHome + typed("X"), "Xbc", 1, false},
      {"overwrite past the end", typed("abc") + kLeft + typed("XYZ"), "abXYZ", 5, false},
      {"insert", typed("abc") + kLeft + kLeft + kIns + typed("XY"), "aXYbc", 3, true},
      {"256th byte refused", typed(k255 + "b"), k255, 255, false, 1},
      {"overwrite at the limit", typed(k255) + kHome + typed("b"), "b" + k255.substr(1), 1, false},
      {"insert at the limit", typed(k255) + kHome + kIns + typed("b"), k255, 0, true, 1},
      {"backspace", typed("abc") + kBackspace, "ab", 2, false},
      {"backspace in the middle", typed("abc") + kLeft + kBackspace, "ac", 1, false},
      {"backspace at position 0", typed("abc") + kHome + kBackspace, "bc", 0, false},
      {"backspace on an empty line", {kBackspace}, "", 0, false},
      {"del", typed("abc") + kHome + kDel, "bc", 0, false},
      {"del at the end", typed("abc") + kDel, "abc", 3, false},
      {"right at the end", typed("ab") + kRight, "ab ", 3, false},
      {"right inside", typed("ab") + kHome + kRight, "ab", 1, false},
      {"right at the limit", typed(k255) + kRight, k255, 255, false, 1},
      {"left at 0", typed("ab") + kHome + kLeft, "ab", 0, false},
      {"esc", typed("abc") + kEsc, "", 0, false},
      {"ctrl-u", typed("abc") + kCtrlU, "", 0, false},
      {"tab at 3", typed("abc") + kTab, "abc     ", 8, false},
      {"tab at 8", typed("abcdefgh") + kTab, "abcdefgh        ", 16, false},
      {"tab in insert mode", typed("ab") + kHome + kIns + kTab, "        ab", 8, true},
      {"tab that does not fit", typed(k255.substr(0, 250)) + kTab, k255.substr(0, 250), 250, false, 1},
      {"tab to the last tab stop", typed(k255.substr(0, 247)) + kTab, k255.substr(0, 247) + " ", 248, false},
      {"tab overwriting at the limit", typed(k255) + kHome + repeated(kRight, 240) + kTab,
       k255.substr(0, 240) + "        " + k255.substr(0, 7), 248, false},
      {"tab passing the limit in overwrite", typed(k255) + kHome + repeated(kRight, 248) + kTab, k255, 248, false, 1},
      {"ctrl-end", typed("abcdef") + kHome + kRight + kRight + kCtrlEnd, "ab", 2, false},
      {"ctrl-e at the end", typed("ab") + kCtrlE, "ab", 2, false},
      {"end", typed("abc") + kHome + kEnd, "abc", 3, false},
      {"word left", typed("foo, bar+baz") + kCtrlLeft, "foo, bar+baz", 9, false},
      {"word left twice", typed("foo, bar+baz") + kCtrlLeft + kCtrlLeft, "foo, bar+baz", 5, false},
      {"word left over blanks", typed("foo, bar  ") + kCtrlLeft, "foo, bar  ", 5, false},
      {"word left to 0", typed("  foo") + kCtrlLeft + kCtrlLeft, "  foo", 0, false},
      {"word right", typed("foo, bar+baz") + kHome + kCtrlRight, "foo, bar+baz", 5, false},
      {"word right to the end", typed("foo, bar") + kHome + kCtrlRight + kCtrlRight, "foo, bar", 8, false},
      {"word right from inside", typed("ab_cd") + kHome + kRight + kCtrlRight, "ab_cd", 3, false},
      {"only ASCII letters and digits make words", typed("x\xe9y") + kCtrlLeft, "x\xe9y", 2, false},
      {"digits and capitals make words", typed("a-Z9") + kCtrlLeft, "a-Z9", 2, false},
      {"ins twice", kIns + repeated(kIns, 1), "", 0, false},
      {"f1 and ctrl-t do nothing", typed("ab") + kF1 + PcKey{20, 20}, "ab", 2, false},
      {"up rings", typed("ab") + kUp + PcKey{0, 30}, "ab", 2, false, 2},
      {"253 is dropped", typed("a\xfd" "b"), "ab", 2, false},
      {"control characters", typed("\x01\x1a\x7f"), "\x01\x1a\x7f", 3, false},
  };
}

TEST(LineEditorState, KeySequences) {
  for (const EditCase& c : edit_cases()) {
    LineState line;
    int bells = 0;
    // Bells are added up over the whole sequence, so a bell from an early key counts as much as
    // one from the last.
    for (const PcKey key : c.keys) bells += line.apply(classify_key(key)).bell ? 1 : 0;
    EXPECT_EQ(line.text(), c.text) << c.name;
    EXPECT_EQ(line.position(), c.position) << c.name;
    EXPECT_EQ(line.insert_mode(), c.insert) << c.name;
    EXPECT_EQ(bells, c.bells) << c.name;
    // Holds after every case, including those that try to pass the limit.
    EXPECT_LE(line.length(), kMaxLineLength) << c.name;
  }
}

TEST(LineEditorState, KeysThatSwitchInsertModeOff) {
  // Moves, deletions to the end, line erasure, accept and break all drop back to overwrite mode,
  // by control code or by extended key: Home is tried as kHome and as {11, 37}.
  const std::vector<PcKey> off = {kEnter, kEsc, kCtrlU, kCtrlE, kCtrlEnd, kHome, PcKey{11, 37}, kEnd,
                                  PcKey{14, 49}, kLeft, PcKey{29, 27}, kRight, PcKey{28, 43}, kCtrlLeft,
                                  PcKey{2, 48}, kCtrlRight, PcKey{6, 33}, kCtrlJ, kCtrlC};
  // Storing, Backspace, Del, Tab, bells and ignored keys leave the mode alone, so a correction in
  // the middle of an insertion does not end it.
  const std::vector<PcKey> kept = {kBackspace, kDel, kTab, PcKey{'x', 45}, PcKey{1, 30}, PcKey{20, 20},
                                   kF1, kUp, PcKey{7, 34}, PcKey{253, 0}};
  for (const PcKey key : off) {
    LineState line;
    line.apply(classify_key({'a', 0}));
    line.apply(classify_key({'b', 0}));
    // The left move must come before Ins, since it would switch insert mode off again. It leaves
    // position 1 in "ab", with a character on either side.
    line.apply(classify_key(kLeft));
    line.apply(classify_key(kIns));
    // Without this check the expectation below would also pass if Ins had never switched the mode
    // on.
    ASSERT_TRUE(line.insert_mode());
    line.apply(classify_key(key));
    EXPECT_FALSE(line.insert_mode()) << int(key.char_code) << "/" << int(key.scan_code);
  }
  for (const PcKey key : kept) {
    LineState line;
    line.apply(classify_key({'a', 0}));
    line.apply(classify_key({'b', 0}));
    line.apply(classify_key(kLeft));
    line.apply(classify_key(kIns));
    line.apply(classify_key(key));
    EXPECT_TRUE(line.insert_mode()) << int(key.char_code) << "/" << int(key.scan_code);
  }
}

// What each change asks to be drawn again.
TEST(LineEditorState, Redraws) {
  // Gives the redraw of the last key alone; what the setup keys asked for is thrown away.
  auto after = [](std::vector<PcKey> setup, PcKey key) {
    LineState line;
    for (const PcKey k : setup) line.apply(classify_key(k));
    return line.apply(classify_key(key));
  };
  // The values are the position to draw from, the number of blanks needed behind the new text to
  // cover old characters, and the bell. A character added at position 3 needs drawing from 3 and
  // covers nothing.
  EXPECT_EQ(after(typed("abc"), {'d', 0}), (Redraw{3, 0, false}));
  EXPECT_EQ(after(typed("abc") + kLeft + kLeft + kIns, {'x', 0}), (Redraw{1, 0, false}));
  // Backspace at position 2 of "abc" leaves "ac": drawing starts at 1, and one blank covers the
  // old last character.
  EXPECT_EQ(after(typed("abc") + kLeft, kBackspace), (Redraw{1, 1, false}));
  EXPECT_EQ(after(typed("abc") + kHome, kBackspace), (Redraw{0, 1, false}));
  EXPECT_EQ(after(typed("abc") + kHome, kDel), (Redraw{0, 1, false}));
  // Four characters go from position 1 of "abcde", so four blanks are needed there and no text is
  // drawn.
  EXPECT_EQ(after(typed("abcde") + kHome + kRight, kCtrlEnd), (Redraw{1, 4, false}));
  EXPECT_EQ(after(typed("abcde") + kLeft, kEsc), (Redraw{0, 5, false}));
  EXPECT_EQ(after(typed("ab"), kTab), (Redraw{2, 0, false}));
  // Right at the end adds a blank to the line, so it asks for drawing like a stored character,
  // unlike the bare move below.
  EXPECT_EQ(after(typed("ab"), kRight), (Redraw{2, 0, false}));
  EXPECT_EQ(after(typed("ab"), kHome), (Redraw{}));
  EXPECT_EQ(after({}, kEsc), (Redraw{}));
  EXPECT_EQ(after({}, kBackspace), (Redraw{}));
  // A refused key reports the bell and kNothing as its position, so the picture stays untouched.
  EXPECT_EQ(after(typed(k255), {'x', 0}), (Redraw{Redraw::kNothing, 0, true}));
}

// A group of typed-ahead characters is stored whole or refused whole.
TEST(LineEditorState, GroupsAreStoredWholeOrNotAtAll) {
  LineState line;
  EXPECT_FALSE(line.store(std::string(250, 'a')).bell);
  // 250 + 6 is 256, one too many. Not even the five that would fit are stored, as the unchanged
  // length shows.
  EXPECT_EQ(line.store("bcdefg"), (Redraw{Redraw::kNothing, 0, true}));
  EXPECT_EQ(line.length(), 250);
  // 250 + 5 is exactly 255 and is accepted.
  EXPECT_EQ(line.store("bcdef"), (Redraw{250, 0, false}));
  EXPECT_EQ(line.length(), 255);
  line.home();
  // Overwriting bytes 0 to 15 keeps the length at 255, so a full line still accepts the group.
  // What remains is 16 + 234 + 5 bytes.
  EXPECT_EQ(line.store(std::string(16, 'z')), (Redraw{0, 0, false}));   // overwrite: no longer
  EXPECT_EQ(line.text(), std::string(16, 'z') + std::string(234, 'a') + "bcdef");
}

}  // namespace
}  // namespace veldrask::console
