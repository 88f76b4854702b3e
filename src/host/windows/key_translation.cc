#include "host/windows/key_translation.h"

#include <array>
#include <optional>

#include "host/cp437.h"

namespace veldrask::host::windows {
namespace {

constexpr PcKey extended(std::uint8_t scan_code) { return PcKey{0, scan_code}; }

struct Codes {
  PcKey plain, shift, ctrl, alt;
};

struct NamedKey {
  std::uint16_t virtual_key;
  Codes codes;
};

constexpr PcKey kCtrlTab = extended(148);

constexpr NamedKey kNamedKeys[] = {
    {vk::kEscape, {{27, scan::kEsc}, {27, scan::kEsc}, {27, scan::kEsc}, extended(scan::kEsc)}},
    {vk::kReturn, {{13, scan::kEnter}, {13, scan::kEnter}, {10, scan::kEnter}, extended(scan::kEnter)}},
    {vk::kBack, {{8, scan::kBackspace}, {8, scan::kBackspace}, {127, scan::kBackspace}, extended(scan::kBackspace)}},
    {vk::kTab, {{9, scan::kTab}, extended(scan::kTab), kCtrlTab, extended(scan::kAltTab)}},
    {vk::kUp, {extended(scan::kUp), extended(scan::kUp), extended(scan::kCtrlUp), extended(scan::kAltUp)}},
    {vk::kDown, {extended(scan::kDown), extended(scan::kDown), extended(scan::kCtrlDown), extended(scan::kAltDown)}},
    {vk::kLeft, {extended(scan::kLeft), extended(scan::kLeft), extended(scan::kCtrlLeft), extended(scan::kAltLeft)}},
    {vk::kRight,
     {extended(scan::kRight), extended(scan::kRight), extended(scan::kCtrlRight), extended(scan::kAltRight)}},
    {vk::kHome, {extended(scan::kHome), extended(scan::kHome), extended(scan::kCtrlHome), extended(scan::kAltHome)}},
    {vk::kEnd, {extended(scan::kEnd), extended(scan::kEnd), extended(scan::kCtrlEnd), extended(scan::kAltEnd)}},
    {vk::kPrior,
     {extended(scan::kPageUp), extended(scan::kPageUp), extended(scan::kCtrlPageUp), extended(scan::kAltPageUp)}},
    {vk::kNext,
     {extended(scan::kPageDown), extended(scan::kPageDown), extended(scan::kCtrlPageDown),
      extended(scan::kAltPageDown)}},
    {vk::kInsert,
     {extended(scan::kInsert), extended(scan::kInsert), extended(scan::kCtrlInsert), extended(scan::kAltInsert)}},
    {vk::kDelete,
     {extended(scan::kDelete), extended(scan::kDelete), extended(scan::kCtrlDelete), extended(scan::kAltDelete)}},
};

// Make codes of the US layout for printable ASCII 32..126, for keys whose
// event carries no make code (characters pasted or composed).
constexpr std::array<std::uint8_t, 95> kUsMakeCodes = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // ' ' .. '/'
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // '0' .. '?'
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // '@' .. 'O'
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // 'P' .. '_'
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // '`' .. 'o'
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // 'p' .. '~'
};

bool has(std::uint32_t state, std::uint32_t bits) { return (state & bits) != 0; }

PcKey with_modifiers(const Codes& codes, std::uint32_t state) {
  if (has(state, key_state::kAlt)) return codes.alt;
  if (has(state, key_state::kCtrl)) return codes.ctrl;
  if (has(state, key_state::kShift)) return codes.shift;
  return codes.plain;
}

std::optional<Codes> named_codes(std::uint16_t virtual_key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtual_key == virtual_key) return named.codes;
  }
  if (virtual_key >= vk::kF1 && virtual_key < vk::kF1 + 10) {
    const auto i = static_cast<std::uint8_t>(virtual_key - vk::kF1);
    return Codes{extended(scan::kF1 + i), extended(scan::kShiftF1 + i), extended(scan::kCtrlF1 + i),
                 extended(scan::kAltF1 + i)};
  }
  if (virtual_key == vk::kF1 + 10) {
    return Codes{extended(scan::kF11), extended(scan::kShiftF11), extended(scan::kCtrlF11), extended(scan::kAltF11)};
  }
  if (virtual_key == vk::kF1 + 11) {
    return Codes{extended(scan::kF12), extended(scan::kShiftF12), extended(scan::kCtrlF12), extended(scan::kAltF12)};
  }
  return std::nullopt;
}

bool is_modifier_key(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kCapital:
    case vk::kNumLock:
    case vk::kScroll:
    case vk::kLeftWin:
    case vk::kRightWin:
    case vk::kApps:
    case vk::kPause:
      return true;
    default:
      return virtual_key >= vk::kLeftShift && virtual_key <= vk::kRightMenu;
  }
}

// The key's make code: the event's, else the US layout's for the character.
std::uint8_t make_code(const KeyEventRecord& event) {
  if (event.scan_code != 0 && event.scan_code < 256) return static_cast<std::uint8_t>(event.scan_code);
  wchar_t c = event.character;
  if (c >= 1 && c <= 26) c = static_cast<wchar_t>(L'a' + c - 1);  // Ctrl with a letter
  if (c >= 32 && c <= 126) return kUsMakeCodes[c - 32];
  return 0;
}

bool in(int value, int low, int high) { return value >= low && value <= high; }

// Alt with a key that types: the Alt code of the key.
KeyOutcome alt_key(const KeyEventRecord& event) {
  // Alt and keypad digits make a character, which comes when Alt is let go.
  if (in(event.virtual_key, vk::kNumpad0, vk::kNumpad0 + 9)) return {};
  const std::uint8_t make = make_code(event);
  if (in(make, 2, 13)) return {KeyOutcome::kKey, extended(static_cast<std::uint8_t>(scan::kAlt1 + make - 2))};
  if (in(make, 16, 27) || in(make, 30, 41) || in(make, 43, 53)) return {KeyOutcome::kKey, extended(make)};
  if (make == 57) return {KeyOutcome::kKey, PcKey{' ', 57}};
  return {};
}

KeyOutcome typed(wchar_t character, std::uint8_t make) {
  if (character >= 0xD800 && character <= 0xDFFF) return {KeyOutcome::kBell, {}};
  const std::optional<std::uint8_t> code = cp437_from_code_point(static_cast<std::uint16_t>(character));
  if (!code) return {KeyOutcome::kBell, {}};
  return {KeyOutcome::kKey, PcKey{*code, *code >= 128 ? std::uint8_t{0} : make}};
}

}  // namespace

KeyOutcome translate_key(const KeyEventRecord& event) {
  if (!event.key_down) {
    // The character of Alt and keypad digits arrives with Alt's release.
    if (event.virtual_key == vk::kMenu && event.character != 0) return typed(event.character, 0);
    return {};
  }
  if (event.virtual_key == vk::kCancel) return {KeyOutcome::kKey, PcKey{0, 0}};
  if (is_modifier_key(event.virtual_key)) return {};
  if (const std::optional<Codes> codes = named_codes(event.virtual_key)) {
    return {KeyOutcome::kKey, with_modifiers(*codes, event.control_state)};
  }
  const std::uint32_t state = event.control_state;
  const bool ctrl = has(state, key_state::kCtrl);
  // Ctrl with Alt that types a character is AltGr, not Alt.
  if (has(state, key_state::kAlt) && !(ctrl && event.character != 0)) return alt_key(event);
  if (event.character == 0) {
    if (ctrl && event.virtual_key == '2') return {KeyOutcome::kKey, extended(scan::kCtrl2)};  // Ctrl-@
    return {};
  }
  return typed(event.character, make_code(event));
}

}  // namespace veldrask::host::windows
