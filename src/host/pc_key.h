// Keys as the PC keyboard gives them: a character code and a scan code.
// Characters come with their code (bytes 128..255 with scan code 0);
// extended keys (cursor keys, function keys, keys with Ctrl or Alt) come as
// code 0 and their scan code. Every host turns what its keyboard sends into
// these, with the tables here: the scan codes of the US layout and the codes
// of the extended keys with their modifiers.
#pragma once

#include <cstdint>

namespace veldrask::host {

struct PcKey {
  std::uint8_t char_code = 0;
  std::uint8_t scan_code = 0;
  bool operator==(const PcKey&) const = default;
};

// An extended key: code 0 and its scan code.
constexpr PcKey extended_key(std::uint8_t scan_code) { return PcKey{0, scan_code}; }
// Ctrl-Break: code 0 and scan code 0.
inline constexpr PcKey kCtrlBreak{0, 0};

// Scan codes of the keys the program knows by name.
namespace scan {
inline constexpr std::uint8_t kEsc = 1;
inline constexpr std::uint8_t kCtrl2 = 3;  // also Ctrl-@ (code 0)
inline constexpr std::uint8_t kBackspace = 14;
inline constexpr std::uint8_t kTab = 15;  // also Shift-Tab, with code 0
// Alt with a letter has the letter key's scan code: the rows Q..P, A..L, Z..M.
inline constexpr std::uint8_t kAltQ = 16;
inline constexpr std::uint8_t kAltP = 25;
inline constexpr std::uint8_t kEnter = 28;
inline constexpr std::uint8_t kAltA = 30;
inline constexpr std::uint8_t kAltL = 38;
inline constexpr std::uint8_t kAltZ = 44;
inline constexpr std::uint8_t kAltM = 50;
inline constexpr std::uint8_t kKeypadAsterisk = 55;
inline constexpr std::uint8_t kSpace = 57;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10: 59..68
inline constexpr std::uint8_t kF10 = 68;
// The keypad's digits are the cursor keys they carry: 7 Home, 8 Up, 9 PgUp,
// 4 Left, 5 (nothing else), 6 Right, 1 End, 2 Down, 3 PgDn, 0 Ins, and its
// point is Del.
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kKeypadMinus = 74;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kKeypad5 = 76;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kKeypadPlus = 78;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // ..93
inline constexpr std::uint8_t kCtrlF1 = 94;   // ..103
inline constexpr std::uint8_t kAltF1 = 104;   // ..113
inline constexpr std::uint8_t kCtrlPrintScreen = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt-1..Alt-9, Alt-0: 120..129
inline constexpr std::uint8_t kAlt0 = 129;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kCtrlTab = 148;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPageUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPageDown = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;
inline constexpr std::uint8_t kAltTab = 165;

// A run of scan codes, `first` to `last`.
struct Run {
  std::uint8_t first, last;
  constexpr bool holds(int scan_code) const { return scan_code >= first && scan_code <= last; }
};

// The main block's rows of keys that type.
inline constexpr Run kTopRow{2, 13};     // 1..9, 0, minus, equals
inline constexpr Run kUpperRow{16, 27};  // Q..P, [, ]
inline constexpr Run kHomeRow{30, 41};   // A..L, ;, ', `
inline constexpr Run kLowerRow{43, 53};  // \, Z..M, comma, point, /
}  // namespace scan

// What an extended key is to the keyboard services of the PC: the keys of
// the keyboard before the enhanced one, which they deliver with code 0 (a
// poll hands these on), F1..F12 alone among them; or none of theirs.
enum class ExtendedClass : std::uint8_t {
  kNone,      // Ctrl-Up, Ctrl-Tab and the other keys the enhanced keyboard
              // added, and unused codes: a poll drops them, the line editor
              // passes over them
  kFunction,  // F1..F12 alone: the line editor does nothing with them
  kKey,       // every other: Ctrl-2, Shift-Tab, Alt with a letter, digit,
              // minus or equals, the cursor block and its Ctrl forms, the F
              // keys with Shift, Ctrl or Alt, Ctrl-PrtSc
};

// The classes of the scan codes, by runs: a code in none of them is kNone.
struct ExtendedRun {
  scan::Run codes;
  ExtendedClass kind;
};
inline constexpr ExtendedRun kExtendedRuns[] = {
    {{scan::kCtrl2, scan::kCtrl2}, ExtendedClass::kKey},
    {{scan::kTab, scan::kAltP}, ExtendedClass::kKey},  // Shift-Tab, then Alt with the row Q..P
    {{scan::kAltA, scan::kAltL}, ExtendedClass::kKey},
    {{scan::kAltZ, scan::kAltM}, ExtendedClass::kKey},
    {{scan::kF1, scan::kF10}, ExtendedClass::kFunction},
    {{scan::kHome, scan::kPageUp}, ExtendedClass::kKey},
    {{scan::kLeft, scan::kLeft}, ExtendedClass::kKey},
    {{scan::kRight, scan::kRight}, ExtendedClass::kKey},
    // End, Down, PgDn, Ins, Del, F1..F10 with each modifier, Ctrl-PrtSc and
    // the Ctrl forms of the cursor block, Alt-1 .. Alt-equals, Ctrl-PgUp.
    {{scan::kEnd, scan::kCtrlPageUp}, ExtendedClass::kKey},
    {{scan::kF11, scan::kF12}, ExtendedClass::kFunction},
    {{scan::kShiftF11, scan::kAltF12}, ExtendedClass::kKey},
};

// The class of the extended key with `scan_code`.
constexpr ExtendedClass extended_class(std::uint8_t scan_code) {
  for (const ExtendedRun& run : kExtendedRuns) {
    if (run.codes.holds(scan_code)) return run.kind;
  }
  return ExtendedClass::kNone;
}

// Alt with the main block's key of scan code `scan_code`: code 0, and for
// the top row's keys 1..9, 0, minus and equals the Alt codes 120..131
// (Alt-1 .. Alt-equals), for every other key its own scan code.
constexpr PcKey alt_with_key(std::uint8_t scan_code) {
  if (scan::kTopRow.holds(scan_code)) {
    return extended_key(static_cast<std::uint8_t>(scan::kAlt1 + scan_code - scan::kTopRow.first));
  }
  return extended_key(scan_code);
}

// Character codes that an enhanced keyboard gives with a scan code instead
// of 0: 224 for the keys of the separate cursor block (Home, the arrows, Ins,
// Del, ...), 240 for a few keys the older services do not know.
inline constexpr std::uint8_t kCursorBlockCode = 224;
inline constexpr std::uint8_t kUnknownKeyCode = 240;

// The scan code of the US layout's key that types `character` (printable
// ASCII 32..126, shifted or not); 0 for any other character.
std::uint8_t us_scan_code(int character);

// The extended keys that take Shift, Ctrl and Alt.
enum class ExtendedKey {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// The scan codes of an extended key, alone and with each modifier (code 0
// with each of them). With several modifiers held, Alt counts before Ctrl
// before Shift.
struct ExtendedCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// F1..F10 (`number` 1..10).
constexpr ExtendedCodes function_key_codes(int number) {
  const int step = number - 1;
  return ExtendedCodes{static_cast<std::uint8_t>(scan::kF1 + step), static_cast<std::uint8_t>(scan::kShiftF1 + step),
                       static_cast<std::uint8_t>(scan::kCtrlF1 + step), static_cast<std::uint8_t>(scan::kAltF1 + step)};
}

// Indexed by ExtendedKey.
inline constexpr ExtendedCodes kExtendedCodes[] = {
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
    {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
    // F1..F10: the plain, Shift, Ctrl and Alt codes run in steps of one.
    function_key_codes(1),
    function_key_codes(2),
    function_key_codes(3),
    function_key_codes(4),
    function_key_codes(5),
    function_key_codes(6),
    function_key_codes(7),
    function_key_codes(8),
    function_key_codes(9),
    function_key_codes(10),
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
};

constexpr const ExtendedCodes& extended_codes(ExtendedKey key) { return kExtendedCodes[static_cast<int>(key)]; }

// F1..F12 by number (1..12).
constexpr ExtendedKey function_key(int number) {
  return static_cast<ExtendedKey>(static_cast<int>(ExtendedKey::kF1) + number - 1);
}

}  // namespace veldrask::host
