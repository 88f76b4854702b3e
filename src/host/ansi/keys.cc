#include "host/ansi/keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace veldrask::host::ansi {

namespace {

constexpr std::uint8_t kEscByte = 0x1B;

// The final byte of CSI 1 ; m X and SS3 X forms.
struct FinalByteKey {
  char final;
  ExtendedKey key;
};
constexpr FinalByteKey kFinalKeys[] = {
    {'A', ExtendedKey::kUp},   {'B', ExtendedKey::kDown}, {'C', ExtendedKey::kRight}, {'D', ExtendedKey::kLeft},
    {'H', ExtendedKey::kHome}, {'F', ExtendedKey::kEnd},  {'P', ExtendedKey::kF1},    {'Q', ExtendedKey::kF2},
    {'R', ExtendedKey::kF3},   {'S', ExtendedKey::kF4},
};

// The number of CSI n ~ forms.
struct TildeKey {
  int number;
  ExtendedKey key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, ExtendedKey::kHome},   {2, ExtendedKey::kInsert},   {3, ExtendedKey::kDelete}, {4, ExtendedKey::kEnd},
    {5, ExtendedKey::kPageUp}, {6, ExtendedKey::kPageDown}, {7, ExtendedKey::kHome},   {8, ExtendedKey::kEnd},
    {11, ExtendedKey::kF1},    {12, ExtendedKey::kF2},      {13, ExtendedKey::kF3},    {14, ExtendedKey::kF4},
    {15, ExtendedKey::kF5},    {17, ExtendedKey::kF6},      {18, ExtendedKey::kF7},    {19, ExtendedKey::kF8},
    {20, ExtendedKey::kF9},    {21, ExtendedKey::kF10},     {23, ExtendedKey::kF11},   {24, ExtendedKey::kF12},
};

void add(std::vector<KeyEntry>& table, std::string bytes, PcKey key) {
  for (const KeyEntry& entry : table) {
    if (entry.bytes == bytes) return;  // the earlier entry wins
  }
  table.push_back(KeyEntry{std::move(bytes), key});
}

// The keypad in application mode, as the PC's keypad keys with Num Lock on:
// the digits and signs with their keypad scan codes, Enter and / as the
// enhanced keyboard's keypad keys (code, then 224). The PC has no keypad
// comma or equals sign: those come as the main keys.
void add_keypad_forms(std::vector<KeyEntry>& table) {
  const std::string ss3 = "\x1bO";
  namespace sc = scan;
  constexpr std::uint8_t kDigitScan[10] = {sc::kInsert,  sc::kEnd,   sc::kDown, sc::kPageDown, sc::kLeft,
                                           sc::kKeypad5, sc::kRight, sc::kHome, sc::kUp,       sc::kPageUp};  // 0..9
  for (int digit = 0; digit < 10; ++digit) {
    add(table, ss3 + static_cast<char>('p' + digit), PcKey{static_cast<std::uint8_t>('0' + digit), kDigitScan[digit]});
  }
  add(table, ss3 + "M", PcKey{13, kCursorBlockCode});
  add(table, ss3 + "j", PcKey{'*', sc::kKeypadAsterisk});
  add(table, ss3 + "k", PcKey{'+', sc::kKeypadPlus});
  add(table, ss3 + "l", PcKey{',', us_scan_code(',')});
  add(table, ss3 + "m", PcKey{'-', sc::kKeypadMinus});
  add(table, ss3 + "n", PcKey{'.', sc::kDelete});
  add(table, ss3 + "o", PcKey{'/', kCursorBlockCode});
  add(table, ss3 + "X", PcKey{'=', us_scan_code('=')});
}

void add_builtin_forms(std::vector<KeyEntry>& table) {
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  for (const FinalByteKey& f : kFinalKeys) {
    const PcKey plain = extended_pc_key(f.key, 0);
    add(table, ss3 + f.final, plain);
    if (f.final < 'P') add(table, csi + f.final, plain);
    for (int m = 2; m <= 8; ++m) {
      add(table, csi + "1;" + std::to_string(m) + f.final, extended_pc_key(f.key, m - 1));
    }
  }
  for (const TildeKey& t : kTildeKeys) {
    const std::string number = std::to_string(t.number);
    add(table, csi + number + "~", extended_pc_key(t.key, 0));
    for (int m = 2; m <= 8; ++m) {
      add(table, csi + number + ";" + std::to_string(m) + "~", extended_pc_key(t.key, m - 1));
    }
  }
  add(table, csi + "Z", extended_key(scan::kTab));  // Shift-Tab
  // The Linux console's F1..F5.
  for (int i = 0; i < 5; ++i) {
    add(table, csi + "[" + static_cast<char>('A' + i), extended_key(static_cast<std::uint8_t>(scan::kF1 + i)));
  }
  // rxvt: Ctrl with the arrows and with Home and End, Shift with the arrows.
  add(table, ss3 + "a", extended_key(scan::kCtrlUp));
  add(table, ss3 + "b", extended_key(scan::kCtrlDown));
  add(table, ss3 + "c", extended_key(scan::kCtrlRight));
  add(table, ss3 + "d", extended_key(scan::kCtrlLeft));
  add(table, csi + "a", extended_key(scan::kUp));
  add(table, csi + "b", extended_key(scan::kDown));
  add(table, csi + "c", extended_key(scan::kRight));
  add(table, csi + "d", extended_key(scan::kLeft));
  add(table, csi + "7^", extended_key(scan::kCtrlHome));
  add(table, csi + "8^", extended_key(scan::kCtrlEnd));
  add_keypad_forms(table);
}

// The end of a CSI or SS3 sequence that starts at bytes[2]: parameter bytes
// 0x30..0x3F, intermediate bytes 0x20..0x2F, one final byte 0x40..0x7E.
// Returns the length of the whole sequence, 0 when the bytes run out first,
// -1 when a byte does not belong.
int control_sequence_length(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i >= bytes.size()) return 0;
  if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return static_cast<int>(i + 1);
  return -1;
}

bool is_parameter_byte(char byte) { return byte >= 0x30 && byte <= 0x3F; }

// The length of an X10 mouse report at the start of `bytes` (CSI M, then the
// button, the column and the row, 32 added to each): a byte each, or, in
// the UTF-8 coordinate mode, a UTF-8 character each where the value is 96
// or more (two bytes, C2..DF then 80..BF). 0 while the bytes run out first.
int mouse_report_length(std::string_view bytes) {
  std::size_t at = 3;
  for (int field = 0; field < 3; ++field) {
    if (at >= bytes.size()) return 0;
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    ++at;
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (at >= bytes.size()) return 0;
      const auto next = static_cast<std::uint8_t>(bytes[at]);
      if (next >= 0x80 && next <= 0xBF) ++at;
    }
  }
  return static_cast<int>(at);
}

// The Alt form of an extended key; other keys stay as they are.
PcKey with_alt(PcKey key) {
  if (key.char_code != 0) return key;
  for (const ExtendedCodes& codes : kExtendedCodes) {
    if (key.scan_code == codes.plain || key.scan_code == codes.shift || key.scan_code == codes.ctrl) {
      return extended_key(codes.alt);
    }
  }
  return key;
}

// A CSI or SS3 sequence (at least two bytes) that is no key of the table.
KeyDecoder::Result decode_other_sequence(std::string_view bytes, bool final) {
  using Status = KeyDecoder::Status;
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == '[' && bytes.size() >= 3 && bytes[2] == 'M') {
    const int length = mouse_report_length(bytes);
    if (length == 0 && !final) return {Status::kNeedMore, std::nullopt, 0};
    return {Status::kComplete, std::nullopt, length > 0 ? length : static_cast<int>(bytes.size())};
  }
  if (second == 'O' && bytes.size() >= 3 && !is_parameter_byte(bytes[2])) {
    // SS3 stands before one byte: with a byte that makes no key of the
    // table, both are dropped; before a control code, it is Alt-O.
    const auto third = static_cast<std::uint8_t>(bytes[2]);
    if (third >= 0x20 && third <= 0x7E) return {Status::kComplete, std::nullopt, 3};
    return {Status::kComplete, alt_key(second), 2};
  }
  if (second == 'O' && bytes.size() >= 3) {
    // SS3 with parameters (a modifier, as some terminals send with the
    // function keys): swallowed whole when complete, else dropped with the
    // byte after SS3.
    const int length = control_sequence_length(bytes);
    if (length > 0) return {Status::kComplete, std::nullopt, length};
    if (length == 0 && !final) return {Status::kNeedMore, std::nullopt, 0};
    return {Status::kComplete, std::nullopt, 3};
  }
  const int length = control_sequence_length(bytes);
  if (length > 0) return {Status::kComplete, std::nullopt, length};
  if (length == 0 && !final) return {Status::kNeedMore, std::nullopt, 0};
  // Esc and '[' or 'O' that no sequence follows: Alt with that key.
  const bool introducer_alone =
      bytes.size() == 2 || static_cast<std::uint8_t>(bytes[2]) < 0x20 || static_cast<std::uint8_t>(bytes[2]) > 0x7E;
  if (introducer_alone) return {Status::kComplete, alt_key(second), 2};
  return {Status::kNotAKey, std::nullopt, 0};
}

}  // namespace

PcKey extended_pc_key(ExtendedKey key, int modifiers) {
  const ExtendedCodes& codes = extended_codes(key);
  if ((modifiers & (kAlt | kMeta)) != 0) return extended_key(codes.alt);
  if ((modifiers & kCtrl) != 0) return extended_key(codes.ctrl);
  if ((modifiers & kShift) != 0) return extended_key(codes.shift);
  return extended_key(codes.plain);
}

PcKey byte_key(std::uint8_t byte, std::uint8_t erase) {
  if (byte == erase || byte == 127) return PcKey{8, scan::kBackspace};
  switch (byte) {
    case 9:
      return PcKey{9, scan::kTab};
    case 13:
      return PcKey{13, scan::kEnter};
    case 27:
      return PcKey{27, scan::kEsc};
    default:
      break;
  }
  // Ctrl with a key types the code of its character less 64: Ctrl-@ (the 2
  // key) 0, Ctrl-A 1 .. Ctrl-Z 26, Ctrl-backslash 28, Ctrl-] 29, Ctrl-^ (the
  // 6 key) 30, Ctrl-_ (the minus key) 31.
  if (byte < 32) return PcKey{byte, us_scan_code(byte + 64)};
  if (byte < 127) return PcKey{byte, us_scan_code(byte)};
  return PcKey{byte, 0};
}

std::optional<PcKey> alt_key(std::uint8_t byte) {
  switch (byte) {
    case 27:
      return extended_key(scan::kEsc);
    case 13:
      return extended_key(scan::kEnter);
    case 9:
      return extended_key(scan::kAltTab);
    case 8:
    case 127:
      return extended_key(scan::kBackspace);
    default:
      break;
  }
  if (byte <= ' ' || byte >= 127) return std::nullopt;
  // The key that types the byte: Shift makes no difference with Alt (Alt-!
  // is Alt-1, Alt-{ is Alt-[).
  return alt_with_key(us_scan_code(byte));
}

const std::vector<TerminfoKey>& terminfo_key_names() {
  static const std::vector<TerminfoKey> names = [] {
    std::vector<TerminfoKey> list = {
        {"kcub1", extended_key(scan::kLeft)},   {"kcuf1", extended_key(scan::kRight)},
        {"kcuu1", extended_key(scan::kUp)},     {"kcud1", extended_key(scan::kDown)},
        {"khome", extended_key(scan::kHome)},   {"kend", extended_key(scan::kEnd)},
        {"kich1", extended_key(scan::kInsert)}, {"kdch1", extended_key(scan::kDelete)},
        {"kpp", extended_key(scan::kPageUp)},   {"knp", extended_key(scan::kPageDown)},
        {"kcbt", extended_key(scan::kTab)},     {"kLFT", extended_key(scan::kLeft)},
        {"kRIT", extended_key(scan::kRight)},   {"kHOM", extended_key(scan::kHome)},
        {"kEND", extended_key(scan::kEnd)},     {"kDC", extended_key(scan::kDelete)},
        {"kIC", extended_key(scan::kInsert)},
    };
    static const char* const kFunctionNames[] = {"kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
                                                 "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
    for (int i = 0; i < 12; ++i) {
      list.push_back({kFunctionNames[i], extended_pc_key(function_key(i + 1), 0)});
    }
    // Extended capabilities: the suffix is the xterm modifier parameter.
    struct Named {
      const char* stem;
      ExtendedKey key;
    };
    static const Named kStems[] = {
        {"kUP", ExtendedKey::kUp},        {"kDN", ExtendedKey::kDown},   {"kRIT", ExtendedKey::kRight},
        {"kLFT", ExtendedKey::kLeft},     {"kHOM", ExtendedKey::kHome},  {"kEND", ExtendedKey::kEnd},
        {"kIC", ExtendedKey::kInsert},    {"kDC", ExtendedKey::kDelete}, {"kPRV", ExtendedKey::kPageUp},
        {"kNXT", ExtendedKey::kPageDown},
    };
    static const char* const kSuffixes[] = {"3", "5", "6", "7"};
    static const int kModifiers[] = {kAlt, kCtrl, kCtrl | kShift, kCtrl | kAlt};
    for (const Named& stem : kStems) {
      for (int i = 0; i < 4; ++i) {
        list.push_back({std::string(stem.stem) + kSuffixes[i], extended_pc_key(stem.key, kModifiers[i])});
      }
    }
    return list;
  }();
  return names;
}

std::vector<KeyEntry> terminfo_key_entries(const std::function<std::string(const char*)>& lookup) {
  std::vector<KeyEntry> entries;
  for (const TerminfoKey& name : terminfo_key_names()) {
    std::string bytes = lookup(name.name.c_str());
    if (!bytes.empty()) add(entries, std::move(bytes), name.key);
  }
  return entries;
}

KeyDecoder::KeyDecoder(const std::vector<KeyEntry>& terminal_keys, std::uint8_t erase) : erase_(erase) {
  for (const KeyEntry& entry : terminal_keys) {
    if (entry.bytes.size() >= 2 && static_cast<std::uint8_t>(entry.bytes[0]) == kEscByte) {
      add(table_, entry.bytes, entry.key);
    }
  }
  add_builtin_forms(table_);
}

KeyDecoder::Result KeyDecoder::decode(std::string_view bytes, bool final) const {
  if (bytes.empty()) return {Status::kNeedMore, std::nullopt, 0};
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first != kEscByte) return {Status::kComplete, byte_key(first, erase_), 1};

  const KeyEntry* longest = nullptr;
  bool longer_possible = false;
  for (const KeyEntry& entry : table_) {
    if (bytes.size() >= entry.bytes.size()) {
      if (bytes.substr(0, entry.bytes.size()) == entry.bytes &&
          (longest == nullptr || entry.bytes.size() > longest->bytes.size())) {
        longest = &entry;
      }
    } else if (entry.bytes.compare(0, bytes.size(), bytes) == 0) {
      longer_possible = true;
    }
  }
  if (longer_possible && !final) return {Status::kNeedMore, std::nullopt, 0};
  if (longest != nullptr) {
    return {Status::kComplete, longest->key, static_cast<int>(longest->bytes.size())};
  }
  if (bytes.size() == 1) {
    return final ? Result{Status::kNotAKey, std::nullopt, 0} : Result{Status::kNeedMore, std::nullopt, 0};
  }
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == '[' || second == 'O') return decode_other_sequence(bytes, final);
  if (second == kEscByte) {
    // Esc before a whole sequence: Alt with that key, as some terminals send
    // Alt with the cursor and function keys.
    if (bytes.size() == 2 && !final) return {Status::kNeedMore, std::nullopt, 0};
    if (bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
      const Result inner = decode(bytes.substr(1), final);
      if (inner.status == Status::kNeedMore) return inner;
      if (inner.status == Status::kComplete && inner.used > 2) {
        return {Status::kComplete, inner.key ? std::optional<PcKey>(with_alt(*inner.key)) : std::nullopt,
                inner.used + 1};
      }
    }
  }
  if (const std::optional<PcKey> key = alt_key(second)) return {Status::kComplete, key, 2};
  return {Status::kNotAKey, std::nullopt, 0};
}

std::chrono::milliseconds esc_delay_setting(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscDelay;
  const char* end = value + std::strlen(value);
  long long milliseconds = 0;
  const auto [stop, error] = std::from_chars(value, end, milliseconds);
  if (error != std::errc() || stop != end || milliseconds < 0) return kDefaultEscDelay;
  return std::min(std::chrono::milliseconds(milliseconds), kLongestEscDelay);
}

void PasteMarks::feed(std::string_view bytes) {
  if (!held_.empty()) {
    // Rare: the last piece ended in what may begin a mark.
    const std::string joined = held_ + std::string(bytes);
    held_.clear();
    scan(joined);
    return;
  }
  scan(bytes);
}

void PasteMarks::scan(std::string_view bytes) {
  for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos; at = bytes.find('\x1b', at + 1)) {
    const std::string_view from = bytes.substr(at);
    if (from.size() < kPasteStart.size()) {
      // Perhaps the beginning of a mark that the next piece finishes.
      if (kPasteStart.substr(0, from.size()) == from || kPasteEnd.substr(0, from.size()) == from) {
        held_ = from;
        return;
      }
      continue;
    }
    if (from.substr(0, kPasteStart.size()) == kPasteStart) open_ = true;
    if (from.substr(0, kPasteEnd.size()) == kPasteEnd) open_ = false;
  }
}

void KeyStream::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ = now;
  marks_.feed(bytes);
}

void KeyStream::clear() {
  pending_.clear();
  start_ = 0;
  // The keys of a paste that is still arriving still come from it, its
  // start mark dropped or not.
  if (!marks_.open()) {
    paste_ = 0;
  } else if (paste_ == 0) {
    paste_ = ++pastes_;
  }
}

void KeyStream::drop(std::size_t count) {
  start_ += count;
  // The bytes taken are let go of once they are most of the buffer, so that
  // a long paste costs no more than its length.
  if (start_ >= pending_.size()) {
    pending_.clear();
    start_ = 0;
  } else if (start_ > 4096 && start_ * 2 > pending_.size()) {
    pending_.erase(0, start_);
    start_ = 0;
  }
}

std::optional<PcKey> KeyStream::next(bool final) {
  while (!empty()) {
    const std::string_view held = std::string_view(pending_).substr(start_);
    const KeyDecoder::Result result = decoder_.decode(held, final);
    switch (result.status) {
      case KeyDecoder::Status::kNeedMore:
        return std::nullopt;
      case KeyDecoder::Status::kNotAKey: {
        const PcKey key = byte_key(static_cast<std::uint8_t>(held[0]), decoder_.erase());
        drop(1);
        return key;
      }
      case KeyDecoder::Status::kComplete:
        if (!result.key) note_swallowed(held.substr(0, static_cast<std::size_t>(result.used)));
        drop(static_cast<std::size_t>(result.used));
        if (result.key) return result.key;
        break;  // a swallowed sequence
    }
  }
  return std::nullopt;
}

void KeyStream::note_swallowed(std::string_view sequence) {
  if (sequence == kPasteStart) paste_ = ++pastes_;
  if (sequence == kPasteEnd) paste_ = 0;
}

std::optional<PcKey> KeyStream::take(Clock::time_point now) { return next(now - last_byte_ >= esc_delay_); }

std::optional<PcKey> KeyStream::take_whole() { return next(false); }

int KeyStream::milliseconds_to_deadline(Clock::time_point now) const {
  if (empty()) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_byte_ + esc_delay_ - now);
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)) + 1;
}

}  // namespace veldrask::host::ansi
