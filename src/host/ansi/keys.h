// What a terminal sends when a key is pressed, turned into PC keys.
//
// A KeyDecoder holds a table of {bytes, PcKey}: the key strings of the
// terminal's entry (Capabilities::keys) first, then the common xterm forms
// (SS3 X for the arrows, Home, End and F1..F4, CSI X for all but F1..F4,
// CSI n ~, and CSI 1 ; m X and CSI n ; m ~ with the modifier m - 1 a bit set
// of 1 Shift, 2 Alt, 4 Ctrl, 8 Meta taken as Alt; CSI Z for Shift-Tab), the
// usual aliases for Home and End, the Linux console's F1..F5, a few rxvt
// forms, and the keypad in application mode (SS3 M for Enter, SS3 p..y for
// the digits, SS3 j..o for * + , - . / and SS3 followed by the letter X for
// =), whose keys are the PC keypad's. The codes of the extended keys with
// their modifiers are the host's (host/pc_key.h). Single bytes are keys of
// their own, with the US layout's scan code; Esc before a byte, or before a
// whole key sequence, is Alt with that key. Mouse reports (X10's CSI M and
// three bytes or three UTF-8 characters, and the SGR and urxvt forms) and
// any other complete CSI or SS3 sequence (bracketed paste marks, reports)
// are swallowed whole; SS3 before a byte that makes no key is dropped with
// that byte.
//
// A KeyStream feeds bytes through the decoder as they arrive and owns the
// Esc delay: bytes that could still grow into a sequence are held until
// the delay has passed since the last byte arrived. It also follows the
// marks of bracketed paste: whether the bytes that arrived leave a paste
// open (its end mark still to come), and which paste each key came from.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/pc_key.h"

namespace veldrask::host::ansi {

// Modifier bits of the xterm forms (the parameter minus 1).
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;
inline constexpr int kMeta = 8;  // taken as Alt

// The PC key of an extended key with the modifier bits held (Alt before
// Ctrl before Shift when several are).
PcKey extended_pc_key(ExtendedKey key, int modifiers);

// The PC key of one byte typed on its own. `erase` is the terminal's erase
// byte: it and 127 are Backspace (code 8); 8 is otherwise Ctrl-H.
PcKey byte_key(std::uint8_t byte, std::uint8_t erase);
// The PC key of Esc followed by `byte` (Alt with that key), if there is one.
std::optional<PcKey> alt_key(std::uint8_t byte);

struct KeyEntry {
  std::string bytes;
  PcKey key;
};

// The terminfo capabilities naming keys, with the key each one stands for.
struct TerminfoKey {
  std::string name;
  PcKey key;
};
const std::vector<TerminfoKey>& terminfo_key_names();
// Table entries from the terminal's key strings: `lookup` gives the string
// of a capability name, empty when the entry lacks it.
std::vector<KeyEntry> terminfo_key_entries(const std::function<std::string(const char*)>& lookup);

class KeyDecoder {
 public:
  // `terminal_keys` (usually terminfo_key_entries) come before the built-in
  // forms; entries that do not start with Esc are left out.
  KeyDecoder(const std::vector<KeyEntry>& terminal_keys, std::uint8_t erase);

  enum class Status {
    kComplete,  // `used` bytes make `key` (no key: a swallowed sequence)
    kNeedMore,  // the bytes may still grow into a sequence
    kNotAKey,   // the first byte stands alone (a lone Esc)
  };
  struct Result {
    Status status;
    std::optional<PcKey> key;
    int used = 0;
  };
  // `final`: no more bytes will come for this sequence (the Esc delay has
  // passed), so the answer is never kNeedMore.
  Result decode(std::string_view bytes, bool final = false) const;

  const std::vector<KeyEntry>& table() const { return table_; }
  std::uint8_t erase() const { return erase_; }

 private:
  std::vector<KeyEntry> table_;
  std::uint8_t erase_;
};

// The Esc delay when the environment does not set one.
inline constexpr std::chrono::milliseconds kDefaultEscDelay{100};
// The longest Esc delay taken from the environment.
inline constexpr std::chrono::milliseconds kLongestEscDelay{60000};
// The Esc delay that ESCDELAY's value sets, as curses programs read it: a
// whole number of milliseconds, 0 or more (longer ones are cut to
// kLongestEscDelay); the default when `value` is null or anything else.
std::chrono::milliseconds esc_delay_setting(const char* value);

// The marks a terminal in bracketed paste mode puts around a paste.
inline constexpr std::string_view kPasteStart = "\x1b[200~";
inline constexpr std::string_view kPasteEnd = "\x1b[201~";

// Whether the bytes of a stream, as they arrive in pieces, leave a paste
// open: its start mark came last, its end mark is still to come. A mark
// split between two pieces counts once both have arrived.
class PasteMarks {
 public:
  void feed(std::string_view bytes);
  bool open() const { return open_; }

 private:
  void scan(std::string_view bytes);

  std::string held_;  // the end of the last piece, where it may begin a mark
  bool open_ = false;
};

class KeyStream {
 public:
  using Clock = std::chrono::steady_clock;

  explicit KeyStream(const KeyDecoder& decoder, std::chrono::milliseconds esc_delay = kDefaultEscDelay)
      : decoder_(decoder), esc_delay_(esc_delay) {}

  void feed(std::string_view bytes, Clock::time_point now);
  // The next whole key, if there is one by `now`.
  std::optional<PcKey> take(Clock::time_point now);
  // The next key that the held bytes make whole by themselves, whatever the
  // time: bytes that may still grow into a sequence stay held.
  std::optional<PcKey> take_whole();
  // Milliseconds until held bytes become keys on their own; -1 when nothing
  // is held.
  int milliseconds_to_deadline(Clock::time_point now) const;
  bool empty() const { return start_ >= pending_.size(); }
  void clear();
  std::chrono::milliseconds esc_delay() const { return esc_delay_; }

  // Whether the bytes fed so far leave a paste open.
  bool paste_arriving() const { return marks_.open(); }
  // Bytes that are not to become keys (the rest of a paste at an ending):
  // only their paste marks count.
  void pass_over(std::string_view bytes) { marks_.feed(bytes); }
  // The paste the key taken last came from: a number of its own for each
  // paste, 0 for a key typed outside one.
  int paste_of_last_key() const { return paste_; }

 private:
  std::optional<PcKey> next(bool final);
  void drop(std::size_t count);
  // A sequence the decoder swallowed: a paste mark opens or closes a paste.
  void note_swallowed(std::string_view sequence);

  const KeyDecoder& decoder_;
  const std::chrono::milliseconds esc_delay_;
  std::string pending_;    // bytes fed, of which those from start_ on are held
  std::size_t start_ = 0;  // taking a key moves this on, not the held bytes
  Clock::time_point last_byte_{};
  PasteMarks marks_;  // the marks of the bytes fed
  int paste_ = 0;     // the paste of the keys being taken, 0 outside one
  int pastes_ = 0;    // the pastes begun so far
};

}  // namespace veldrask::host::ansi
