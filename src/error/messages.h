// The message catalogue: the texts of the numbered errors, the fixed texts of
// the services and of the fatal report, and the start-up failures.
#pragma once

#include <string_view>

namespace veldrask {

// Catalogue keys. A key's high byte is its class: 10h numbered run-time
// errors (10h, then the error's number), 80h fixed texts, 98h start-up
// errors, 9Ah base-level start-up failures (which carry their own line ends).
namespace msg {
inline constexpr int kNumberedErrors = 0x1000;
inline constexpr int kUnprintableError = 0x10FF;
inline constexpr int kRedoFromStart = 0x8000;
inline constexpr int kHitAnyKey = 0x8007;
inline constexpr int kIn = 0x8008;
inline constexpr int kModule = 0x800B;
inline constexpr int kAtAddress = 0x800C;
inline constexpr int kBreak = 0x800D;
inline constexpr int kInitializationError = 0x9801;
inline constexpr int kUnexpectedInterrupt = 0x9A0F;
inline constexpr int kRunTimeError = 0x9AFF;
}  // namespace msg

// The text of a catalogue key, or of numbered error 1..255 given as its
// number; "Unprintable error" for a numbered error without a text of its own,
// the empty text for an unknown key.
std::string_view message_text(int key);

}  // namespace veldrask
