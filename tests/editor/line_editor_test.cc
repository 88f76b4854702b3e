// The line editor: key classing, the editing operations, and the editor
// drawing on a memory-only console.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "editor/line_editor.h"
#include "editor/line_state.h"
#include "error/numbered_error.h"
#include "fakes/fake_streams.h"
#include "support/counted_endings.h"
#include "support/dialogue.h"

namespace veldrask::editor {
namespace {

using console::row_text;
using console::row_text_trimmed;

using console::Console;
using console::CursorShape;
using console::kColumns;
using console::kRows;
using console::kTextRows;

// Keys as the keyboard delivers them: {character code, scan code}.
constexpr PcKey kEnter{13, 28};
// A nonzero character code is enough to pick the action of the keys from here to kCtrlC; typed()
// relies on that when it sends characters with scan code 0.
constexpr PcKey kBackspace{8, 14};
constexpr PcKey kTab{9, 15};
constexpr PcKey kEsc{27, 1};
constexpr PcKey kCtrlU{21, 22};
constexpr PcKey kCtrlE{5, 18};
constexpr PcKey kCtrlJ{10, 36};
constexpr PcKey kCtrlC{3, 46};
// Both codes are zero, so neither can tell what the key is; the pair itself has to be classed as a
// break, the same action as for kCtrlC.
constexpr PcKey kCtrlBreak{0, 0};
// From here on the character code is 0 and the scan code alone tells the keys apart.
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

// Gives each byte as a key with scan code 0. A control byte in the string therefore acts as its
// control key: typed("\x07") rings the bell and stores nothing, while typed("\x01") stores the
// byte. The cast keeps bytes from 128 up positive where char is signed.
std::vector<PcKey> typed(std::string_view bytes) {
  std::vector<PcKey> keys;
  for (const char byte : bytes) keys.push_back({static_cast<std::uint8_t>(byte), 0});
  return keys;
}

// These operators let a case read as a key sequence from left to right. One operand must be a
// vector, as none of the three overloads joins two bare keys; that is why the "ins twice" case
// writes kIns + repeated(kIns, 1).
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<PcKey> operator+(std::vector<PcKey> a, PcKey b) {
  a.push_back(b);
  return a;
}

std::vector<PcKey> operator+(PcKey a, const std::vector<PcKey>& b) { return std::vector<PcKey>{a} + b; }

std::vector<PcKey> repeated(PcKey key, int count) { return std::vector<PcKey>(static_cast<std::size_t>(count), key); }

// Pins how the two codes of a key share the decision. The character code normally wins, so 127
// with scan code 14 is stored although Backspace has the same scan code. Codes 0, 224 and 240 hand
// over to the scan code: {224, 71} is Home, but {224, 0}, with no scan code to go by, is the
// character 224.
TEST(LineEditorKeys, ClassesOfKeyboardKeys) {
  struct Case {
    PcKey key;
    KeyAction expected;
  };
  const std::vector<Case> cases = {
      {{'a', 30}, {Action::kStore, 'a'}},
      {{' ', 57}, {Action::kStore, ' '}},
      {{127, 14}, {Action::kStore, 127}},  // Ctrl-Backspace
      {{255, 0}, {Action::kStore, 255}},
      {{253, 0}, {Action::kIgnore, 0}},
      {{224, 0}, {Action::kStore, 224}},  // typed with Alt and the keypad
      {{240, 0}, {Action::kStore, 240}},
      {{224, 71}, {Action::kHome, 0}},  // grey Home of the enhanced keyboard
      {{240, 83}, {Action::kDeleteChar, 0}},
      {{1, 30}, {Action::kStore, 1}},
      {{4, 32}, {Action::kStore, 4}},
      {{15, 24}, {Action::kStore, 15}},
      {{16, 25}, {Action::kStore, 16}},
      {{17, 16}, {Action::kStore, 17}},
      {{19, 31}, {Action::kStore, 19}},
      {{22, 47}, {Action::kStore, 22}},
      {{26, 44}, {Action::kStore, 26}},
      {{2, 48}, {Action::kWordLeft, 0}},
      {kCtrlC, {Action::kUserBreak, 0}},
      {kCtrlBreak, {Action::kUserBreak, 0}},
      {kCtrlE, {Action::kDeleteToEnd, 0}},
      {{6, 33}, {Action::kWordRight, 0}},
      {{7, 34}, {Action::kBell, 0}},
      {kBackspace, {Action::kBackspace, 0}},
      {kTab, {Action::kTab, 0}},
      {kCtrlJ, {Action::kOverwrite, 0}},
      {{11, 37}, {Action::kHome, 0}},
      {{12, 38}, {Action::kBell, 0}},
      {kEnter, {Action::kAccept, 0}},
      {{14, 49}, {Action::kEnd, 0}},
      {{18, 19}, {Action::kToggleInsert, 0}},
      {{20, 20}, {Action::kNoEffect, 0}},
      {kCtrlU, {Action::kEraseLine, 0}},
      {kEsc, {Action::kEraseLine, 0}},
      {{28, 43}, {Action::kRight, 0}},
      {{29, 27}, {Action::kLeft, 0}},
      {{30, 7}, {Action::kBell, 0}},
      {{31, 12}, {Action::kBell, 0}},
      {kHome, {Action::kHome, 0}},
      {kEnd, {Action::kEnd, 0}},
      {kLeft, {Action::kLeft, 0}},
      {kRight, {Action::kRight, 0}},
      {kCtrlLeft, {Action::kWordLeft, 0}},
      {kCtrlRight, {Action::kWordRight, 0}},
      {kCtrlEnd, {Action::kDeleteToEnd, 0}},
      {kIns, {Action::kToggleInsert, 0}},
      {kDel, {Action::kDeleteChar, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_key(c.key), c.expected) << int(c.key.char_code) << "/" << int(c.key.scan_code);
  }
}

TEST(LineEditorKeys, ScanCodesThatRingOrDoNothing) {
  // Many entries have a neighbour in the silent list, such as 15 and 14, 25 and 26, or 132 and
  // 133, so a range in the classification that is off by one shows up here.
  const std::vector<int> bells = {3,  15, 16,  25,  30,  38,  44,  50,  72,  73,  80,  81, 84,
                                  93, 94, 103, 104, 114, 118, 119, 120, 131, 132, 135, 140};
  const std::vector<int> silent = {1,  2,  4,  14, 26, 29,  39,  43,  51,  58,  59,  68,
                                   69, 70, 74, 76, 78, 133, 134, 141, 145, 148, 200, 255};
  for (const int scan : bells) {
    EXPECT_EQ(classify_key({0, static_cast<std::uint8_t>(scan)}).action, Action::kBell) << scan;
    // The 224 prefix of the enhanced keyboard must not change the outcome: a scan code that rings
    // after 0 rings after 224 as well.
    EXPECT_EQ(classify_key({224, static_cast<std::uint8_t>(scan)}).action, Action::kBell) << scan;
  }
  for (const int scan : silent) {
    // Scan code 0 is absent from both lists because the pair of zeros is Ctrl-Break.
    EXPECT_EQ(classify_key({0, static_cast<std::uint8_t>(scan)}).action, Action::kIgnore) << scan;
  }
}

// A redirected byte has no scan code, so 224 is a plain character here and can't introduce a grey
// key. Byte 0 is stored as 254 instead of being looked up as a key without a character.
TEST(LineEditorKeys, BytesOfARedirectedStandardInput) {
  EXPECT_EQ(classify_stdin_byte(0), (KeyAction{Action::kStore, 254}));
  EXPECT_EQ(classify_stdin_byte(13), (KeyAction{Action::kAccept, 0}));
  // Classed as on the keyboard, where Ctrl-J just switches to overwriting. That a line feed can
  // also accept a redirected line, as the BytesAsKeys cases show, is therefore not decided by this
  // function.
  EXPECT_EQ(classify_stdin_byte(10), (KeyAction{Action::kOverwrite, 0}));
  EXPECT_EQ(classify_stdin_byte(8), (KeyAction{Action::kBackspace, 0}));
  EXPECT_EQ(classify_stdin_byte(9), (KeyAction{Action::kTab, 0}));
  EXPECT_EQ(classify_stdin_byte(27), (KeyAction{Action::kEraseLine, 0}));
  EXPECT_EQ(classify_stdin_byte(21), (KeyAction{Action::kEraseLine, 0}));
  EXPECT_EQ(classify_stdin_byte(3), (KeyAction{Action::kUserBreak, 0}));
  EXPECT_EQ(classify_stdin_byte(127), (KeyAction{Action::kStore, 127}));
  EXPECT_EQ(classify_stdin_byte(224), (KeyAction{Action::kStore, 224}));
  EXPECT_EQ(classify_stdin_byte(253), (KeyAction{Action::kIgnore, 0}));  // as typed
}

// Keys applied to a fresh line: the line, the editing position, the insert
// flag and how many times the bell sounded.
struct EditCase {
  const char* name;
  // Applied one at a time, starting from an empty line in overwrite mode.
  std::vector<PcKey> keys;
  std::string text;
  // Counted from 0; it equals the length of the text when the next character would be appended.
  int position;
  bool insert;
  // Defaults to 0, so a case names a count just where keys are refused or have no use.
  int bells = 0;
};

// A line filled to the limit: one more appended or inserted byte has to be refused, while
// overwriting inside it still works.
const std::string k255(255, 'a');

// Tab goes to the next multiple of 8, by writing blanks: from 3 it writes five, from 247 one. It
// is refused whole if that stop lies past 255, so at 250, where the stop would be 256, nothing is
// stored and the bell rings. Overwriting at 240 in a full line is fine, as it ends at 248 and
// leaves the length at 255; from 248 it would reach 256 and is refused.
std::vector<EditCase> edit_cases() {
  // The word cases count from 0. In "foo, bar+baz" the words start at 0, 5 and 9, so going left
  // from the end at 12 stops at 9 and then at 5. An underscore and the byte 0xe9 separate words
  // just as punctuation does, and going right with no further word ends at the end of the text.
  return {
      {"nothing typed", {}, "", 0, false},
      {"typed", typed("sunset"), "sunset", 6, false},
      {"overwrite", typed("abc") + kHome + typed("X"), "Xbc", 1, false},
      {"overwrite past the end", typed("abc") + kLeft + typed("XYZ"), "abXYZ", 5, false},
      {"insert", typed("abc") + kLeft + kLeft + kIns + typed("XY"), "aXYbc", 3, true},
      {"256th byte refused", typed(k255 + "b"), k255, 255, false, 1},
      {"overwrite at the limit", typed(k255) + kHome + typed("b"), std::string("b") + k255.substr(1), 1, false},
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
      {"253 is dropped",
       typed("a\xfd"
             "b"),
       "ab", 2, false},
      {"control characters", typed("\x01\x1a\x7f"), "\x01\x1a\x7f", 3, false},
  };
}

// Runs the cases on LineState alone, without a console or keyboard, so a failure here points at
// the editing rules and not at the drawing.
TEST(LineEditorState, KeySequences) {
  for (const EditCase& c : edit_cases()) {
    LineState line;
    int bells = 0;
    // Each key is classed and applied by itself; the bell is reported in the returned Redraw, and
    // adding it up per key shows refused keys that leave the text unchanged.
    for (const PcKey key : c.keys) bells += line.apply(classify_key(key)).bell ? 1 : 0;
    EXPECT_EQ(line.text(), c.text) << c.name;
    EXPECT_EQ(line.position(), c.position) << c.name;
    EXPECT_EQ(line.insert_mode(), c.insert) << c.name;
    EXPECT_EQ(bells, c.bells) << c.name;
    EXPECT_LE(line.length(), kMaxLineLength) << c.name;
  }
}

// Moving, erasing to the end, erasing the line, accepting and breaking end insert mode. Storing,
// Tab, Backspace, Del and the keys that ring or do nothing leave it as it was.
TEST(LineEditorState, KeysThatSwitchInsertModeOff) {
  const std::vector<PcKey> off = {kEnter,        kEsc,          kCtrlU,        kCtrlE,        kCtrlEnd,
                                  kHome,         PcKey{11, 37}, kEnd,          PcKey{14, 49}, kLeft,
                                  PcKey{29, 27}, kRight,        PcKey{28, 43}, kCtrlLeft,     PcKey{2, 48},
                                  kCtrlRight,    PcKey{6, 33},  kCtrlJ,        kCtrlC};
  const std::vector<PcKey> kept = {kBackspace,    kDel, kTab, PcKey{'x', 45}, PcKey{1, 30},
                                   PcKey{20, 20}, kF1,  kUp,  PcKey{7, 34},   PcKey{253, 0}};
  for (const bool stays_on : {false, true}) {
    // The value of stays_on picks the list and is at the same time the state expected after its
    // keys.
    for (const PcKey key : stays_on ? kept : off) {
      LineState line;
      // kIns has to come last, since kLeft switches insert mode off. The setup leaves the position
      // at 1 in "ab", with text on both sides, so the key under test has something to act on in
      // either direction.
      for (const PcKey setup : typed("ab") + kLeft + kIns) line.apply(classify_key(setup));
      ASSERT_TRUE(line.insert_mode());
      line.apply(classify_key(key));
      EXPECT_EQ(line.insert_mode(), stays_on) << int(key.char_code) << "/" << int(key.scan_code);
    }
  }
}

// What each change asks to be drawn again.
TEST(LineEditorState, Redraws) {
  // Drops what the setup keys asked for and gives the Redraw of the last key alone.
  auto after = [](std::vector<PcKey> setup, PcKey key) {
    LineState line;
    for (const PcKey k : setup) line.apply(classify_key(k));
    return line.apply(classify_key(key));
  };
  // The numbers of a Redraw are the index of the first byte to draw again, the count of cells to
  // blank behind the shortened text, and the bell. Backspace at position 2 of "abc" gives {1, 1}:
  // drawing starts where the 'b' stood and one cell is left over. Ctrl-End at position 1 of
  // "abcde" gives {1, 4}.
  EXPECT_EQ(after(typed("abc"), {'d', 0}), (Redraw{3, 0, false}));
  EXPECT_EQ(after(typed("abc") + kLeft + kLeft + kIns, {'x', 0}), (Redraw{1, 0, false}));
  EXPECT_EQ(after(typed("abc") + kLeft, kBackspace), (Redraw{1, 1, false}));
  EXPECT_EQ(after(typed("abc") + kHome, kBackspace), (Redraw{0, 1, false}));
  EXPECT_EQ(after(typed("abc") + kHome, kDel), (Redraw{0, 1, false}));
  EXPECT_EQ(after(typed("abcde") + kHome + kRight, kCtrlEnd), (Redraw{1, 4, false}));
  EXPECT_EQ(after(typed("abcde") + kLeft, kEsc), (Redraw{0, 5, false}));
  EXPECT_EQ(after(typed("ab"), kTab), (Redraw{2, 0, false}));
  EXPECT_EQ(after(typed("ab"), kRight), (Redraw{2, 0, false}));
  // A move within the text changes no cell, so it asks for the same empty Redraw as Esc or
  // Backspace on an empty line.
  EXPECT_EQ(after(typed("ab"), kHome), (Redraw{}));
  EXPECT_EQ(after({}, kEsc), (Redraw{}));
  EXPECT_EQ(after({}, kBackspace), (Redraw{}));
  EXPECT_EQ(after(typed(k255), {'x', 0}), (Redraw{Redraw::kNothing, 0, true}));
}

// A group of typed-ahead characters is stored whole or refused whole.
TEST(LineEditorState, GroupsAreStoredWholeOrNotAtAll) {
  LineState line;
  EXPECT_FALSE(line.store(std::string(250, 'a')).bell);
  // 250 + 6 would be 256, one past the limit, so not even the five bytes that fit are stored. The
  // group of five after it brings the line to exactly 255.
  EXPECT_EQ(line.store("bcdefg"), (Redraw{Redraw::kNothing, 0, true}));
  EXPECT_EQ(line.length(), 250);
  EXPECT_EQ(line.store("bcdef"), (Redraw{250, 0, false}));
  EXPECT_EQ(line.length(), 255);
  line.apply({Action::kHome});
  // The limit applies to the resulting length, not to the room behind the text: overwriting the
  // first 16 bytes of a full line keeps it at 255.
  EXPECT_EQ(line.store(std::string(16, 'z')), (Redraw{0, 0, false}));  // overwrite: no longer
  EXPECT_EQ(line.text(), std::string(16, 'z') + std::string(234, 'a') + "bcdef");
}

// Characters typed ahead keep what storing them one by one keeps: the first
// ones up to the limit, in both modes, the bell for the rest.
TEST(LineEditorState, TypedCharactersKeepWhatFits) {
  // Unlike store(), which refuses a group that doesn't fit, store_typed() cuts it and rings the
  // bell for the part it drops.
  struct Case {
    const char* name;
    int before;  // 'a's stored first
    int back;    // then the position moved left this far
    bool insert;
    int typed;  // then this many of 'A'..'Z' typed at once
    std::string line;
    Redraw redraw;
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string a150(150, 'a');
  // When inserting, the room is the limit less the length: with 250 bytes stored, five of the ten
  // letters go in at 150 and the 100 bytes after them move right. When overwriting, it is the
  // limit less the position: at 251 in a full line four letters fit. A cut group still asks for a
  // redraw from its first byte; a group of which nothing fits asks for none.
  const Case cases[] = {
      {"fits", 240, 0, false, 15, std::string(240, 'a') + letters.substr(0, 15), {240, 0, false}},
      {"cut at the limit", 250, 0, false, 10, std::string(250, 'a') + letters.substr(0, 5), {250, 0, true}},
      {"full", 255, 0, false, 3, std::string(255, 'a'), {Redraw::kNothing, 0, true}},
      {"overwriting near the end", 255, 4, false, 10, std::string(251, 'a') + letters.substr(0, 4), {251, 0, true}},
      {"inserting amid the line",
       250,
       100,
       true,
       10,
       a150 + letters.substr(0, 5) + std::string(100, 'a'),
       {150, 0, true}},
  };
  for (const Case& c : cases) {
    LineState line;
    line.store(std::string(static_cast<std::size_t>(c.before), 'a'));
    for (int i = 0; i < c.back; ++i) line.apply({Action::kLeft});
    // Must follow the moves to the left, because each of them would switch insert mode off again.
    if (c.insert) line.apply({Action::kToggleInsert});
    EXPECT_EQ(line.store_typed(letters.substr(0, static_cast<std::size_t>(c.typed))), c.redraw) << c.name;
    EXPECT_EQ(line.text(), c.line) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The editor on a memory-only console.

// Keys in bursts: every key of a burst after its first one is already waiting
// when the one before it has been read. A break calls `on_break`.
class ScriptedKeyboard final : public console::KeySource {
 public:
  // Without an argument a break does nothing. A handler that is meant to end the editing has to
  // throw, as break_here() does.
  explicit ScriptedKeyboard(std::function<void()> on_break = [] {}) : on_break_(std::move(on_break)) {}
  // Empty bursts are dropped because next_key() steps over one finished burst at a time and would
  // then read the first key of an empty one.
  void add_burst(std::vector<PcKey> keys) {
    if (!keys.empty()) bursts_.push_back(std::move(keys));
  }
  // Puts each key in a burst of its own, so no key is seen waiting behind another and the editor
  // gets them as if typed slowly.
  void add_keys(const std::vector<PcKey>& keys) {
    for (const PcKey key : keys) add_burst({key});
  }
  // True between the first and the last key of a burst. At index 0 the answer is no, although the
  // script has keys left: the first key of a burst can be had just by waiting for it in
  // next_key(). For a burst of three the answers are no, then yes after the first and second key,
  // and no after the third.
  bool key_waiting() override {
    ++waiting_checks_;
    return burst_ < bursts_.size() && index_ > 0 && index_ < bursts_[burst_].size();
  }
  // The step to the next burst is put off until a key is asked for, so key_waiting() still sees
  // the finished burst and answers no at the pause between two bursts.
  std::optional<PcKey> next_key() override {
    if (burst_ < bursts_.size() && index_ >= bursts_[burst_].size()) {
      ++burst_;
      index_ = 0;
    }
    // An editor that reads past the script, for instance because it missed Enter, fails the test
    // here instead of waiting forever.
    if (burst_ >= bursts_.size()) throw std::runtime_error("the editor asked for a key beyond the script");
    return bursts_[burst_][index_++];
  }
  void user_break() override { on_break_(); }
  int waiting_checks() const { return waiting_checks_; }

 private:
  std::function<void()> on_break_;
  std::vector<std::vector<PcKey>> bursts_;
  std::size_t burst_ = 0;
  std::size_t index_ = 0;
  int waiting_checks_ = 0;
};

// Thrown by the break handlers to leave the editor. In the screen tests it carries the cursor as
// it stood when the editor reported the break.
struct BreakTaken {
  int row;
  int column;
};

// The line being edited thus starts in column 45, and 36 of its bytes fit on the prompt's row of
// 80; the expected rows below are cut at that number.
const std::string kPrompt = testing::kPromptRow;  // 44 cells

// Joins a console that has no terminal with a scripted keyboard, so the tests can read the frame
// and the cursor directly. The streams and endings are declared ahead of the console that refers
// to them, so they are built before it and destroyed after it.
class LineEditorScreen : public ::testing::Test {
 protected:
  explicit LineEditorScreen(bool stdin_redirected = false, bool stdout_redirected = false, std::string input = {})
      : streams_(stdin_redirected, stdout_redirected, std::move(input)), console_(streams_, nullptr, endings_) {}

  // The cursor to (row, 1), then the prompt, as the keyboard item input writes it.
  void prompt_at(int row, const std::string& prompt = kPrompt) {
    console_.move_cursor(row, 1);
    console_.write_wrapping(prompt);
  }

  // Hands the keyboard in directly through run_line_editor(); the redirected input tests go
  // through edit_line(), which finds its own source of keys.
  std::string edit() { return run_line_editor(console_, keyboard_); }
  // The keys of a new script; a break throws where the cursor stands.
  void new_script() { keyboard_ = ScriptedKeyboard(break_here()); }
  std::function<void()> break_here() {
    // The cursor is read when the break happens, not when the handler is made, so it shows where
    // the editor moved it before reporting the break.
    return [this] { throw BreakTaken{console_.cursor_row(), console_.cursor_column()}; };
  }

  std::string row(int r) const { return row_text_trimmed(console_.frame(), r); }
  std::pair<int, int> cursor() const { return {console_.cursor_row(), console_.cursor_column()}; }

  host::FakeStreams streams_;
  testing::CountedEndings endings_;
  Console console_;
  ScriptedKeyboard keyboard_{break_here()};
};

// The letters repeat after 26, so a row shifted by one cell doesn't match, as it would in a run of
// equal letters. The last four of 40 bytes from 'a' are "klmn".
std::string bytes_from(char first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(first + i % 26);
  return out;
}

// Key sequences typed after the prompt on row 3, ending in Enter: the line,
// the screen rows from row 3 on, and the cursor left for the line end.
TEST_F(LineEditorScreen, ScreenAfterKeySequences) {
  // row() trims trailing blanks, so the prompt with nothing after it is compared without its last
  // character.
  const std::string p = kPrompt.substr(0, kPrompt.size() - 1);  // the row trimmed
  const std::string forty = bytes_from('a', 40);
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    std::string line;
    std::vector<std::string> rows;
    std::pair<int, int> cursor;
  };
  // Forty bytes fill columns 45 to 80 of row 3 and four cells of row 4, which leaves the cursor at
  // {4, 5}. Home and 36 times Right give {4, 1}, and Left from there goes back to {3, 80}. The
  // longest line splits into 36, 80, 80 and 59 bytes over rows 3 to 6. An empty last entry in the
  // rows checks that nothing spilled or stayed behind there.
  const std::vector<Case> cases = {
      {"empty line", {}, "", {p, ""}, {3, 45}},
      {"a word", typed("sunset"), "sunset", {kPrompt + "sunset", ""}, {3, 51}},
      {"esc erases the screen too", typed("abcdef") + kEsc, "", {p}, {3, 45}},
      {"backspace blanks the lost cell", typed("abcd") + kLeft + kBackspace, "abd", {kPrompt + "abd"}, {3, 47}},
      {"insert pushes the rest right",
       typed("abc") + kHome + kIns + typed("XY"),
       "XYabc",
       {kPrompt + "XYabc"},
       {3, 47}},
      {"right types a blank", typed("ab") + kRight + typed("c"), "ab c", {kPrompt + "ab c"}, {3, 49}},
      {"tab", typed("abc") + kTab + typed("d"), "abc     d", {kPrompt + "abc     d"}, {3, 54}},
      {"a wrapped line", typed(forty), forty, {kPrompt + forty.substr(0, 36), forty.substr(36), ""}, {4, 5}},
      {"enter in the first row of a wrapped line",
       typed(forty) + kHome + kRight,
       forty,
       {kPrompt + forty.substr(0, 36), forty.substr(36)},
       {3, 46}},
      {"left from column 1 goes to the row above",
       typed(forty) + kHome + repeated(kRight, 36) + kLeft,
       forty,
       {kPrompt + forty.substr(0, 36), forty.substr(36)},
       {3, 80}},
      {"right into the next row",
       typed(forty) + kHome + repeated(kRight, 36),
       forty,
       {kPrompt + forty.substr(0, 36), forty.substr(36)},
       {4, 1}},
      {"del pulls the next row back",
       typed(forty) + kHome + kDel,
       forty.substr(1),
       {kPrompt + forty.substr(1, 36), forty.substr(37)},
       {3, 45}},
      {"backspace back over the row edge",
       typed(bytes_from('a', 37)) + kBackspace + kBackspace,
       bytes_from('a', 35),
       {kPrompt + bytes_from('a', 35), ""},
       {3, 80}},
      {"a line that ends in the last column",
       typed(bytes_from('a', 36)),
       bytes_from('a', 36),
       {kPrompt + bytes_from('a', 36), ""},
       {4, 1}},
      {"the longest line",
       typed(k255 + "zz"),
       k255,
       {kPrompt + k255.substr(0, 36), k255.substr(0, 80), k255.substr(0, 80), k255.substr(0, 59), ""},
       {6, 60}},
      {"ctrl-end on a wrapped line", typed(forty) + kHome + kRight + kCtrlEnd, "a", {kPrompt + "a", ""}, {3, 46}},
      {"stored control bytes are glyphs",
       typed("\x07") + PcKey{1, 30} + PcKey{26, 44} + typed("\x7f"),
       "\x01\x1a\x7f",
       {kPrompt + "\x01\x1a\x7f"},
       {3, 48}},
  };
  for (const Case& c : cases) {
    streams_.clear_output();
    console_.clear_screen();
    prompt_at(3);
    new_script();
    keyboard_.add_keys(c.keys + kEnter);
    EXPECT_EQ(edit(), c.line) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(row(3 + static_cast<int>(i)), c.rows[i]) << c.name << ", row " << 3 + i;
    }
    // Enter leaves the cursor at the editing position, even when text follows it: after Home it is
    // still in column 45.
    EXPECT_EQ(cursor(), c.cursor) << c.name;
    EXPECT_FALSE(console_.frame().cursor_visible) << c.name;
    // With no stream redirected the echo belongs to the screen alone, so standard output must stay
    // empty.
    EXPECT_EQ(streams_.output(), "") << c.name;
  }
}

// Rows 1 to 24 scroll and row 25 doesn't. The marks on rows 22 and 25 show both: two scrolls take
// "above" from 22 to 20 and leave "status row" in place.
TEST_F(LineEditorScreen, TheLineScrollsTheTextAreaAtTheBottom) {
  console_.clear_screen();
  console_.move_cursor(25, 1);
  console_.write_text("status row");
  console_.move_cursor(22, 1);
  console_.write_text("above");
  prompt_at(24);
  const std::string line = bytes_from('a', 120);
  keyboard_.add_keys(typed(line) + kHome + kRight + kEnter);
  EXPECT_EQ(edit(), line);
  // 36 bytes on the prompt's row, 80 on the next, 4 on the last: two scrolls.
  EXPECT_EQ(row(20), "above");
  // The prompt began on row 24 and has moved up by two as well. The editor has to move its stored
  // starting row along, or Home would go to a row that no longer holds the line.
  EXPECT_EQ(row(22), kPrompt + line.substr(0, 36));
  EXPECT_EQ(row(23), line.substr(36, 80));
  EXPECT_EQ(row(24), line.substr(116));
  EXPECT_EQ(row(25), "status row");
  // Home went back to the line's start, which moved up with the text.
  EXPECT_EQ(cursor(), (std::pair{22, 46}));
}

// Row 25 never scrolls: a line begun there goes on in row 24, as the
// console's own line end would take it.
TEST_F(LineEditorScreen, ALineBegunOnRowTwentyFive) {
  console_.clear_screen();
  console_.move_cursor(24, 1);
  console_.write_text("row 24");
  prompt_at(25);
  // Four bytes don't fit behind the prompt. They need row 24, which is scrolled first so that its
  // old text survives on row 23; the second part of the line then stands above the first.
  const std::string line = bytes_from('a', 40);
  keyboard_.add_keys(typed(line) + kHome + kEnter);
  EXPECT_EQ(edit(), line);
  EXPECT_EQ(row(23), "row 24");
  EXPECT_EQ(row(24), line.substr(36));
  EXPECT_EQ(row(25), kPrompt + line.substr(0, 36));
  EXPECT_EQ(cursor(), (std::pair{25, 45}));
}

TEST_F(LineEditorScreen, ALineEndingInTheBottomRightCellScrollsForTheCursor) {
  console_.clear_screen();
  prompt_at(24);
  // Exactly fills row 24 up to column 80. The position after the last byte needs a cell of its
  // own, so the area scrolls once and the cursor waits at {24, 1} under the text.
  const std::string line = bytes_from('a', 36);
  keyboard_.add_keys(typed(line) + kEnter);
  EXPECT_EQ(edit(), line);
  EXPECT_EQ(row(23), kPrompt + line);
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(cursor(), (std::pair{24, 1}));
}

TEST_F(LineEditorScreen, APromptEndingInTheLastColumnStartsTheLineOnTheNextRow) {
  console_.clear_screen();
  // The prompt is 80 cells long. The cursor can't go past column 80, so the owed wrap shows just
  // in write_column(); an editor that started from the cursor's column would overwrite the
  // prompt's last cell.
  prompt_at(5, std::string(78, '.') + "? ");
  ASSERT_EQ(cursor(), (std::pair{5, 80}));
  ASSERT_EQ(console_.write_column(), 81);  // the pending wrap
  keyboard_.add_keys(typed("ab") + kHome + kEnter);
  EXPECT_EQ(edit(), "ab");
  EXPECT_EQ(row(6), "ab");
  EXPECT_EQ(cursor(), (std::pair{6, 1}));

  console_.clear_screen();
  // The same prompt on the last row that scrolls: the owed wrap now moves the prompt up to row 23
  // before the line starts on row 24.
  prompt_at(24, std::string(78, '.') + "? ");
  new_script();
  keyboard_.add_keys(typed("ab") + kEnter);
  EXPECT_EQ(edit(), "ab");
  EXPECT_EQ(row(23), std::string(78, '.') + "?");
  EXPECT_EQ(row(24), "ab");
}

TEST_F(LineEditorScreen, CursorShapesWhileWaiting) {
  console_.clear_screen();
  prompt_at(1);
  struct Seen {
    bool visible;
    CursorShape shape;
    std::pair<int, int> at;
  };
  std::vector<Seen> seen;
  // Records the frame at each request for a key, which is the moment the editor has finished
  // drawing and is about to wait.
  class Watching final : public console::KeySource {
   public:
    Watching(Console& console, std::vector<Seen>& seen) : console_(console), seen_(seen) {}
    // With no key ever waiting, each one is applied and drawn before the next request, so the
    // records show the effect of single keys.
    bool key_waiting() override { return false; }
    void user_break() override {}
    std::optional<PcKey> next_key() override {
      const host::Frame& s = console_.frame();
      seen_.push_back({s.cursor_visible, s.cursor_shape, {s.cursor_row, s.cursor_column}});
      const PcKey keys[] = {{'a', 0}, kIns, {'b', 0}, kHome, kEnter};
      // The record just added gives the index of the key, so the first request gets 'a'. The array
      // ends with Enter, which must be the last key asked for.
      return keys[seen_.size() - 1];
    }

   private:
    Console& console_;
    std::vector<Seen>& seen_;
  } watching(console_, seen);
  EXPECT_EQ(run_line_editor(console_, watching), "ab");
  ASSERT_EQ(seen.size(), 5u);
  const CursorShape underline{7, 7};
  const CursorShape half{4, 7};
  // Each record shows the state before its own key. Ins is the second key, so the third record is
  // the first with the half block; Home switches insert mode off, so the fifth has the underline
  // again, back in column 45.
  EXPECT_TRUE(seen[0].visible && seen[0].shape == underline && seen[0].at == (std::pair{1, 45}));
  EXPECT_TRUE(seen[1].visible && seen[1].shape == underline && seen[1].at == (std::pair{1, 46}));
  EXPECT_TRUE(seen[2].visible && seen[2].shape == half && seen[2].at == (std::pair{1, 46}));
  EXPECT_TRUE(seen[3].visible && seen[3].shape == half && seen[3].at == (std::pair{1, 47}));
  EXPECT_TRUE(seen[4].visible && seen[4].shape == underline && seen[4].at == (std::pair{1, 45}));
  EXPECT_FALSE(console_.frame().cursor_visible);
}

TEST_F(LineEditorScreen, BreakGoesToTheEndOfTheTypedTextFirst) {
  for (const PcKey key : {kCtrlC, kCtrlBreak}) {
    console_.clear_screen();
    prompt_at(2);
    new_script();
    // Home takes the cursor to the start of a line that covers two rows. The break must then be
    // reported from {3, 5}, behind the last of the 40 bytes, or text written after it would land
    // on the typed line. The keys that follow stay in the script.
    keyboard_.add_keys(typed(bytes_from('a', 40)) + kHome + key + typed("never read"));
    try {
      edit();
      ADD_FAILURE() << "no break";
    } catch (const BreakTaken& taken) {
      EXPECT_EQ(taken.row, 3);
      EXPECT_EQ(taken.column, 5);
    }
    EXPECT_EQ(row(3), bytes_from('a', 40).substr(36));
  }
}

// Characters typed ahead go in as groups of at most 16; where the line is
// full, the first ones are kept, as typing them one by one keeps them.
TEST_F(LineEditorScreen, TypedAheadGroups) {
  struct Case {
    const char* name;
    int typed_before;  // single 'a' keys, nothing waiting
    std::vector<std::vector<PcKey>> bursts;
    std::string line;
  };
  // With 246 bytes stored, nine of ten waiting letters fit. With 240, the first group of 16 is cut
  // to 15, and the ten letters after it find the line full. Home within a burst has to be applied
  // between the characters around it: "abc", Home, "X", End, "d" gives "Xbcd".
  const std::vector<Case> cases = {
      {"a pasted word", 0, {typed("sunset")}, "sunset"},
      {"a group that fits", 245, {typed("bcdefghijk")}, std::string(245, 'a') + "bcdefghijk"},
      {"a group that does not fit keeps what fits", 246, {typed("bcdefghijk")}, std::string(246, 'a') + "bcdefghij"},
      {"a long paste keeps its first letters, never a later group",
       240,
       {typed(bytes_from('A', 26))},
       std::string(240, 'a') + bytes_from('A', 26).substr(0, 15)},
      {"a key that is not a character ends the group",
       0,
       {typed("abc") + kHome + typed("X") + kEnd + typed("d")},
       "Xbcd"},
      {"silent keys inside a group", 0, {typed("ab") + kF1 + PcKey{253, 0} + typed("c")}, "abc"},
      {"enter inside a burst", 0, {typed("abc") + kEnter}, "abc"},
  };
  for (const Case& c : cases) {
    console_.clear_screen();
    prompt_at(1);
    new_script();
    // These arrive one by one and fill the line to the chosen length without forming groups; the
    // burst after them then meets the limit at a known place.
    keyboard_.add_keys(typed(std::string(static_cast<std::size_t>(c.typed_before), 'a')));
    for (const auto& burst : c.bursts) keyboard_.add_burst(burst);
    keyboard_.add_keys({kEnter});
    EXPECT_EQ(edit(), c.line) << c.name;
    EXPECT_LE(static_cast<int>(c.line.size()), kMaxLineLength);
    // The screen shows the stored line.
    std::string shown;
    // Five whole rows are joined so that a wrapped line reads as one string, in which the first
    // typed byte is at index 44, right after the prompt.
    for (int r = 1; r <= 5; ++r) shown += row_text(console_.frame(), r);
    EXPECT_EQ(shown.substr(44, c.line.size()), c.line) << c.name;
  }
}

// With standard output redirected, the echo stays on the screen and the
// accepted line goes to standard output once.
class LineEditorStdoutRedirected : public LineEditorScreen {
 protected:
  LineEditorStdoutRedirected() : LineEditorScreen(false, true) {}
};

TEST_F(LineEditorStdoutRedirected, EchoOnTheScreenLineOnStandardOutput) {
  console_.clear_screen();
  console_.move_cursor(4, 1);
  console_.write_wrapping(std::string("? "));
  // The prompt goes to standard output and not to the screen, which is why row 4 later shows the
  // line without "? " before it.
  EXPECT_EQ(streams_.output(), "? ");
  keyboard_.add_keys(typed("sunsex") + kBackspace + typed("t") + kEnter);
  EXPECT_EQ(edit(), "sunset");
  // The corrected 'x' never reaches standard output: the line is written when it is accepted, not
  // key by key.
  EXPECT_EQ(streams_.output(), "? sunset");
  EXPECT_EQ(row(4), "sunset");
}

// Standard input redirected: its bytes act as keys.
struct StdinCase {
  const char* name;
  // May hold zero bytes; such a case has to give the length, or the string would end at the first
  // zero.
  std::string input;
  std::string line;  // or the error number in `error`
  int error = 0;
  bool broke = false;
};

class LineEditorStdinRedirected : public ::testing::Test {
 protected:
  // What one run left behind. The row, cursor and output are filled in after an error or a break
  // too, while the line then stays empty.
  struct Outcome {
    std::string line;
    int error = 0;
    bool broke = false;
    std::string row;
    std::pair<int, int> cursor;
    std::string output;
  };

  // Builds streams and a console anew for each input, so bytes that a case leaves unread can't
  // reach the next one.
  static Outcome run(const std::string& input, bool stdout_redirected) {
    host::FakeStreams streams(true, stdout_redirected, input);
    // Input that runs out while a line is edited has to come back as a NumberedError. The two
    // other endings throw a logic_error, which nothing below catches, so using one of them fails
    // the test.
    struct ThrowOnBreak final : console::RunEndings {
      void user_break() override { throw BreakTaken{0, 0}; }
      void input_ran_out() override { throw std::logic_error("no ending but the break is expected"); }
      void hung_up() override { throw std::logic_error("no ending but the break is expected"); }
    } endings;
    Console console(streams, nullptr, endings);
    console.clear_screen();
    console.move_cursor(2, 1);
    console.write_wrapping(std::string("? "));
    Outcome out;
    try {
      out.line = edit_line(console);
    } catch (const NumberedError& e) {
      out.error = e.number();
    } catch (const BreakTaken&) {
      out.broke = true;
    }
    out.row = row_text_trimmed(console.frame(), 2);
    out.cursor = {console.cursor_row(), console.cursor_column()};
    out.output = streams.output();
    return out;
  }
};

TEST_F(LineEditorStdinRedirected, BytesAsKeys) {
  // In the word case, word left takes "ab cd" to 3 and 'X' is inserted. Word right goes to the end
  // and switches back to overwriting; 'Z' is appended, Left returns to it, 'W' replaces it and
  // Right adds the blank: "ab XcdW ". In the case that ends empty, "XbcY" is one word, so word
  // left goes to 0 and Ctrl-E erases it all.
  const std::vector<StdinCase> cases = {
      {"a line", "sunset\r", "sunset"},
      {"the rest is left for later", "ab\rcd", "ab"},
      {"a line feed before any return accepts", "sun\nset\r", "sun"},
      {"backspace", "abc\b\bd\r", "ad"},
      {"tab", "ab\tc\r", "ab      c"},
      {"esc erases",
       "abc\x1b"
       "d\r",
       "d"},
      {"ctrl-u erases",
       "abc\x15"
       "de\r",
       "de"},
      {"byte 0 is stored as 254", std::string("a\0b\r", 4),
       "a\xfe"
       "b"},
      {"127 is a character", "a\x7f\r", "a\x7f"},
      {"control characters", "\x01\x1a\r", "\x01\x1a"},
      {"home, end, word left and ctrl-e",
       "abc\x0b"
       "X\x0e"
       "Y\x02\x05\r",
       ""},
      {"word moves and insert mode", "ab cd\x02\x12X\x06\x06Z\x1dW\x1c\r", "ab XcdW "},
      {"bytes 224 and 240 are characters, 253 does nothing", "\xe0\xfd\xf0\r", "\xe0\xf0"},
      {"256th byte refused", k255 + "bc\r", k255},
      {"ctrl-c breaks",
       "ab\x03"
       "cd\r",
       "", 0, true},
      {"runs out", "sunset", "", err::kInputPastEndOfFile},
      {"nothing at all", "", "", err::kInputPastEndOfFile},
  };
  for (const StdinCase& c : cases) {
    const Outcome out = run(c.input, false);
    EXPECT_EQ(out.line, c.line) << c.name;
    EXPECT_EQ(out.error, c.error) << c.name;
    EXPECT_EQ(out.broke, c.broke) << c.name;
  }
}

TEST_F(LineEditorStdinRedirected, EchoAndCursor) {
  // Standard output is the console: the line is echoed on the screen.
  Outcome out = run("abc\x0b\r", false);
  // Home stood before the return, so the cursor stays at column 3, right behind the two cells of
  // the prompt.
  EXPECT_EQ(out.row, "? abc");
  EXPECT_EQ(out.cursor, (std::pair{2, 3}));
  EXPECT_EQ(out.output, "");

  // Running out leaves the cursor after the typed text.
  out = run("sun\x0bs", false);
  EXPECT_EQ(out.error, err::kInputPastEndOfFile);
  EXPECT_EQ(out.row, "? sun");
  EXPECT_EQ(out.cursor, (std::pair{2, 6}));

  // Both redirected: echoed nowhere, the accepted line written once.
  out = run("abc\bd\r", true);
  EXPECT_EQ(out.line, "abd");
  EXPECT_EQ(out.row, "");
  EXPECT_EQ(out.output, "? abd");
  // A line that was never accepted isn't written: standard output keeps just the prompt.
  out = run("abc", true);
  EXPECT_EQ(out.error, err::kInputPastEndOfFile);
  EXPECT_EQ(out.output, "? ");
}

}  // namespace
}  // namespace veldrask::editor
