#include "host/windows/key_translation.h"

#include <optional>

#include "host/cp437.h"
#include "host/ranges.h"

namespace veldrask::host::windows {
namespace {

struct Codes {
  PcKey plain, shift, ctrl, alt;
};

struct NamedKey {
  std::uint16_t virtual_key;
  Codes codes;
};

struct VirtualExtendedKey {
  std::uint16_t virtual_key;
  ExtendedKey key;
};

// The cursor keys and the keys above them; F1..F12 follow vk::kF1.
constexpr VirtualExtendedKey kExtendedKeys[] = {
    {vk::kUp, ExtendedKey::kUp},         {vk::kDown, ExtendedKey::kDown},     {vk::kLeft, ExtendedKey::kLeft},
    {vk::kRight, ExtendedKey::kRight},   {vk::kHome, ExtendedKey::kHome},     {vk::kEnd, ExtendedKey::kEnd},
    {vk::kPrior, ExtendedKey::kPageUp},  {vk::kNext, ExtendedKey::kPageDown}, {vk::kInsert, ExtendedKey::kInsert},
    {vk::kDelete, ExtendedKey::kDelete},
};

constexpr Codes codes_of(ExtendedKey key) {
  const ExtendedCodes& codes = extended_codes(key);
  return Codes{extended_key(codes.plain), extended_key(codes.shift), extended_key(codes.ctrl), extended_key(codes.alt)};
}

// The keys whose codes are not those of an extended key.
constexpr NamedKey kNamedKeys[] = {
    {vk::kEscape, {{27, scan::kEsc}, {27, scan::kEsc}, {27, scan::kEsc}, extended_key(scan::kEsc)}},
    {vk::kReturn, {{13, scan::kEnter}, {13, scan::kEnter}, {10, scan::kEnter}, extended_key(scan::kEnter)}},
    {vk::kBack,
     {{8, scan::kBackspace}, {8, scan::kBackspace}, {127, scan::kBackspace}, extended_key(scan::kBackspace)}},
    {vk::kTab, {{9, scan::kTab}, extended_key(scan::kTab), extended_key(scan::kCtrlTab), extended_key(scan::kAltTab)}},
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
  for (const VirtualExtendedKey& named : kExtendedKeys) {
    if (named.virtual_key == virtual_key) return codes_of(named.key);
  }
  if (virtual_key >= vk::kF1 && virtual_key < vk::kF1 + 12) return codes_of(function_key(virtual_key - vk::kF1 + 1));
  return std::nullopt;
}

// Keys that type nothing of their own: the modifiers, the menu key and
// Pause (which is Ctrl-Break with Ctrl).
bool types_nothing(std::uint16_t virtual_key) {
  return is_modifier_key(virtual_key) || virtual_key == vk::kApps || virtual_key == vk::kPause;
}

// The key's make code: the event's, else the US layout's for the character
// (a key pasted or composed comes without one).
std::uint8_t make_code(const KeyEventRecord& event) {
  if (event.scan_code != 0 && event.scan_code < 256) return static_cast<std::uint8_t>(event.scan_code);
  wchar_t c = event.character;
  if (c >= 1 && c <= 26) c = static_cast<wchar_t>(L'a' + c - 1);  // Ctrl with a letter
  return us_scan_code(c);
}

// Alt with a key that types: the Alt code of the key.
KeyOutcome alt_key(const KeyEventRecord& event) {
  // Alt and keypad digits make a character, which comes when Alt is let go.
  if (in(event.virtual_key, vk::kNumpad0, vk::kNumpad0 + 9)) return {};
  const std::uint8_t make = make_code(event);
  using namespace scan;
  if (kTopRow.holds(make) || kUpperRow.holds(make) || kHomeRow.holds(make) || kLowerRow.holds(make)) {
    return {KeyOutcome::Kind::kKey, alt_with_key(make)};
  }
  // Alt with the space bar types a blank.
  if (make == kSpace) return {KeyOutcome::Kind::kKey, PcKey{' ', kSpace}};
  return {};
}

KeyOutcome typed(wchar_t character, std::uint8_t make) {
  if (character >= 0xD800 && character <= 0xDFFF) return {KeyOutcome::Kind::kBell, {}};
  const std::optional<std::uint8_t> code = cp437_from_code_point(static_cast<std::uint16_t>(character));
  if (!code) return {KeyOutcome::Kind::kBell, {}};
  return {KeyOutcome::Kind::kKey, PcKey{*code, *code >= 128 ? std::uint8_t{0} : make}};
}

}  // namespace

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
      return true;
    default:
      return virtual_key >= vk::kLeftShift && virtual_key <= vk::kRightMenu;
  }
}

KeyOutcome translate_key(const KeyEventRecord& event) {
  if (!event.key_down) {
    // The character of Alt and keypad digits arrives with Alt's release.
    if (event.virtual_key == vk::kMenu && event.character != 0) return typed(event.character, 0);
    return {};
  }
  if (event.virtual_key == vk::kCancel) return {KeyOutcome::Kind::kKey, kCtrlBreak};
  if (types_nothing(event.virtual_key)) return {};
  if (const std::optional<Codes> codes = named_codes(event.virtual_key)) {
    return {KeyOutcome::Kind::kKey, with_modifiers(*codes, event.control_state)};
  }
  const std::uint32_t state = event.control_state;
  const bool ctrl = has(state, key_state::kCtrl);
  // Ctrl with Alt that types a character is AltGr, not Alt.
  if (has(state, key_state::kAlt) && !(ctrl && event.character != 0)) return alt_key(event);
  if (event.character == 0) {
    if (ctrl && event.virtual_key == '2') return {KeyOutcome::Kind::kKey, extended_key(scan::kCtrl2)};  // Ctrl-@
    return {};
  }
  return typed(event.character, make_code(event));
}

}  // namespace veldrask::host::windows
