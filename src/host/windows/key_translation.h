// Console key events as the PC keys of the enhanced keyboard.
//
// A key event gives the key (its virtual-key code and make code), the
// character it typed and the shift state; that is all a PC key needs, so no
// sequence is decoded. The rules:
//   - key-up events, the modifier keys (is_modifier_key), the menu key and
//     Pause alone give nothing; so do keys that are none of the below;
//   - Esc, Enter, Backspace and Tab give their codes with Shift, Ctrl and
//     Alt as the PC does (Enter {13,28}, Ctrl-Enter {10,28}, Alt-Enter {0,28},
//     Shift-Tab {0,15} ...), whatever character the console reports;
//   - the cursor keys, Ins, Del, Home, End, PgUp, PgDn and F1..F12 give
//     extended codes: code 0 and the PC's scan code for the key with its
//     modifiers (Alt before Ctrl before Shift): Left 75, Ctrl-Left 115,
//     Alt-Left 155, F1 59, Shift-F1 84, Ctrl-F1 94, Alt-F1 104, F11 133 ...
//     (the host's table, host/pc_key.h);
//     the separate cursor block and the keypad's give the same keys, code 0
//     as the console layer of every host gives them;
//   - Ctrl-Break is {0,0};
//   - Alt with a key that types (and no Ctrl: Ctrl with Alt is AltGr) gives
//     the PC's Alt code for the key: code 0 and the key's make code, 120..131
//     for the top row's digits, minus and equals;
//   - any other typed character gives its CP437 code: with the key's make
//     code below 128, with scan code 0 from 128 on (so that code 224 is
//     never taken for a cursor key); one without a CP437 code rings the bell;
//   - a character typed as Alt and keypad digits comes with the release of
//     Alt, with scan code 0.
#pragma once

#include <cstdint>

#include "host/pc_key.h"
#include "host/windows/console_api.h"

namespace veldrask::host::windows {

struct KeyOutcome {
  enum class Kind { kNothing, kKey, kBell };
  Kind kind = Kind::kNothing;
  PcKey key{};
  bool operator==(const KeyOutcome&) const = default;
};

KeyOutcome translate_key(const KeyEventRecord& event);

// The keys that only change what the others type: Shift, Ctrl and Alt (of
// either side), Caps Lock, Num Lock, Scroll Lock and the Windows keys.
bool is_modifier_key(std::uint16_t virtual_key);

// Virtual-key codes the translation knows by name.
namespace vk {
inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl-Break
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kCapital = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kPrior = 0x21;  // PgUp
inline constexpr std::uint16_t kNext = 0x22;   // PgDn
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kLeftWin = 0x5B;
inline constexpr std::uint16_t kRightWin = 0x5C;
inline constexpr std::uint16_t kApps = 0x5D;
inline constexpr std::uint16_t kNumpad0 = 0x60;  // ..kNumpad0 + 9
inline constexpr std::uint16_t kF1 = 0x70;       // ..kF1 + 11 (F12)
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kScroll = 0x91;
inline constexpr std::uint16_t kLeftShift = 0xA0;  // ..0xA5: the left and right Shift, Ctrl, Alt
inline constexpr std::uint16_t kRightMenu = 0xA5;
}  // namespace vk

}  // namespace veldrask::host::windows
