// The key decoder, walked as a table, and the Esc delay of the key stream.
#include <gtest/gtest.h>

#include "support/printable.h"

#include <string>
#include <vector>

#include "host/ansi/capabilities.h"
#include "host/ansi/keys.h"
#include "host/posix/terminfo.h"

namespace veldrask::host::ansi {
namespace {

using posix::load_capabilities;

using Status = KeyDecoder::Status;
using namespace std::chrono_literals;

using veldrask::testing::printable;

PcKey ext(int scan) { return PcKey{0, static_cast<std::uint8_t>(scan)}; }

const char* const kTerminalTypes[] = {"xterm-256color", "tmux-256color", "screen-256color", "linux", "vt100", "xterm"};

TEST(KeyDecoderTable, EveryEntryDecodesAndEveryProperPrefixNeedsMore) {
  for (const char* type : kTerminalTypes) {
    const Capabilities caps = load_capabilities(type);
    ASSERT_TRUE(caps.from_terminfo) << type;
    const KeyDecoder decoder(caps.keys, 127);
    ASSERT_GT(decoder.table().size(), 100u);
    for (const KeyEntry& entry : decoder.table()) {
      const KeyDecoder::Result whole = decoder.decode(entry.bytes + "x");
      EXPECT_EQ(whole.status, Status::kComplete) << type << " " << printable(entry.bytes);
      EXPECT_EQ(whole.used, static_cast<int>(entry.bytes.size())) << type << " " << printable(entry.bytes);
      EXPECT_EQ(whole.key, entry.key) << type << " " << printable(entry.bytes);
      for (std::size_t n = 1; n < entry.bytes.size(); ++n) {
        EXPECT_EQ(decoder.decode(entry.bytes.substr(0, n)).status, Status::kNeedMore)
            << type << " " << printable(entry.bytes) << " prefix " << n;
      }
    }
  }
}

struct Expectation {
  std::string bytes;
  PcKey key;
};

void expect_keys(const char* type, const std::vector<Expectation>& cases) {
  const Capabilities caps = load_capabilities(type);
  const KeyDecoder decoder(caps.keys, 127);
  for (const Expectation& c : cases) {
    const KeyDecoder::Result result = decoder.decode(c.bytes);
    EXPECT_EQ(result.status, Status::kComplete) << type << " " << printable(c.bytes);
    EXPECT_EQ(result.used, static_cast<int>(c.bytes.size())) << type << " " << printable(c.bytes);
    EXPECT_EQ(result.key, c.key) << type << " " << printable(c.bytes) << " gave " << int(result.key->char_code) << ","
                                 << int(result.key->scan_code);
  }
}

// The keys as each terminal (or tmux inside it) sends them.
TEST(KeyDecoderTable, XtermKeys) {
  expect_keys("xterm-256color",
              {
                  {"\x1bOD", ext(75)},      {"\x1b[D", ext(75)},      {"\x1bOC", ext(77)},     {"\x1b[A", ext(72)},
                  {"\x1bOB", ext(80)},      {"\x1bOH", ext(71)},      {"\x1b[H", ext(71)},     {"\x1bOF", ext(79)},
                  {"\x1b[F", ext(79)},      {"\x1b[2~", ext(82)},     {"\x1b[3~", ext(83)},    {"\x1b[5~", ext(73)},
                  {"\x1b[6~", ext(81)},     {"\x1b[Z", ext(15)},      {"\x1bOP", ext(59)},     {"\x1bOS", ext(62)},
                  {"\x1b[15~", ext(63)},    {"\x1b[21~", ext(68)},    {"\x1b[23~", ext(133)},  {"\x1b[24~", ext(134)},
                  {"\x1b[1;5D", ext(115)},  {"\x1b[1;5C", ext(116)},  {"\x1b[1;5F", ext(117)}, {"\x1b[1;5H", ext(119)},
                  {"\x1b[6;5~", ext(118)},  {"\x1b[5;5~", ext(132)},  {"\x1b[1;5A", ext(141)}, {"\x1b[1;5B", ext(145)},
                  {"\x1b[1;2P", ext(84)},   {"\x1b[1;5P", ext(94)},   {"\x1b[1;3P", ext(104)}, {"\x1b[24;2~", ext(136)},
                  {"\x1b[24;5~", ext(138)}, {"\x1b[24;3~", ext(140)}, {"\x1b[1;2D", ext(75)},  {"\x1b[1;3D", ext(155)},
                  {"\x1b[3;5~", ext(147)},  {"\x1b[1;7D", ext(155)},  {"\x1b[1;6D", ext(115)}, {"\x1b[20;2~", ext(92)},
              });
}

TEST(KeyDecoderTable, TmuxAndScreenKeys) {
  for (const char* type : {"tmux-256color", "screen-256color"}) {
    expect_keys(type, {
                          {"\x1b[1~", ext(71)},
                          {"\x1b[4~", ext(79)},
                          {"\x1bOD", ext(75)},
                          {"\x1b[D", ext(75)},
                          {"\x1b[1;5D", ext(115)},
                          {"\x1b[1;2P", ext(84)},
                          {"\x1b[Z", ext(15)},
                          {"\x1b[24;2~", ext(136)},
                          {"\x1b[2~", ext(82)},
                          {"\x1b[3~", ext(83)},
                      });
  }
}

TEST(KeyDecoderTable, LinuxConsoleKeys) {
  expect_keys("linux", {
                           {"\x1b[[A", ext(59)},
                           {"\x1b[[B", ext(60)},
                           {"\x1b[[E", ext(63)},
                           {"\x1b[17~", ext(64)},
                           {"\x1b[D", ext(75)},
                           {"\x1b[1~", ext(71)},
                           {"\x1b[4~", ext(79)},
                           {"\x1b\t", ext(15)},
                       });
}

TEST(KeyDecoderTable, Vt100Keys) {
  expect_keys("vt100", {
                           {"\x1bOP", ext(59)},
                           {"\x1bOt", ext(63)},
                           {"\x1bOu", ext(64)},
                           {"\x1bOx", ext(68)},
                           {"\x1bOD", ext(75)},
                       });
}

// A terminal sends these when an earlier program left its keypad in
// application mode: the PC's keypad keys, which the line editor takes as
// Enter and as characters.
TEST(KeyDecoderTable, KeypadInApplicationMode) {
  for (const char* type : {"xterm-256color", "tmux-256color", "linux"}) {
    expect_keys(type, {
                          {"\x1bOM", {13, 224}},
                          {"\x1bOp", {'0', 82}},
                          {"\x1bOq", {'1', 79}},
                          {"\x1bOr", {'2', 80}},
                          {"\x1bOs", {'3', 81}},
                          {"\x1bOt", {'4', 75}},
                          {"\x1bOu", {'5', 76}},
                          {"\x1bOv", {'6', 77}},
                          {"\x1bOw", {'7', 71}},
                          {"\x1bOx", {'8', 72}},
                          {"\x1bOy", {'9', 73}},
                          {"\x1bOj", {'*', 55}},
                          {"\x1bOk", {'+', 78}},
                          {"\x1bOl", {',', 51}},
                          {"\x1bOm", {'-', 74}},
                          {"\x1bOn", {'.', 83}},
                          {"\x1bOo", {'/', 224}},
                          {"\x1bOX", {'=', 13}},
                      });
  }
}

// The program turns keypad transmit mode on (smkx): the cursor keys then come
// in their application forms, and the entry's key strings are what the
// terminal sends. Each editing key still arrives as the same PC key on every
// terminal type, in either form.
TEST(KeyDecoderTable, EditingKeysInKeypadTransmitMode) {
  struct Key {
    const char* name;
    std::vector<std::string> forms;
    PcKey key;
  };
  const Key keys[] = {
      {"Left", {"\x1bOD", "\x1b[D"}, ext(75)},
      {"Right", {"\x1bOC", "\x1b[C"}, ext(77)},
      {"Home", {"\x1bOH", "\x1b[H", "\x1b[1~", "\x1b[7~"}, ext(71)},
      {"End", {"\x1bOF", "\x1b[F", "\x1b[4~", "\x1b[8~"}, ext(79)},
      {"Ins", {"\x1b[2~"}, ext(82)},
      {"Del", {"\x1b[3~"}, ext(83)},
      {"Ctrl-Left", {"\x1b[1;5D", "\x1bOd"}, ext(115)},
      {"Ctrl-Right", {"\x1b[1;5C", "\x1bOc"}, ext(116)},
      {"Ctrl-End", {"\x1b[1;5F", "\x1b[8^"}, ext(117)},
      {"keypad Enter", {"\x1bOM"}, {13, 224}},
  };
  std::vector<const char*> types(std::begin(kTerminalTypes), std::end(kTerminalTypes));
  types.push_back("st-256color");
  types.push_back("rxvt-unicode-256color");
  for (const char* type : types) {
    const Capabilities caps = load_capabilities(type);
    ASSERT_TRUE(caps.from_terminfo) << type;
    const KeyDecoder decoder(caps.keys, 127);
    for (const Key& key : keys) {
      for (const std::string& form : key.forms) {
        const KeyDecoder::Result result = decoder.decode(form + "x");
        EXPECT_EQ(result.used, static_cast<int>(form.size())) << type << " " << key.name << " " << printable(form);
        EXPECT_EQ(result.key, key.key) << type << " " << key.name << " " << printable(form);
      }
    }
  }
}

TEST(KeyDecoderTable, RxvtForms) {
  expect_keys("xterm-256color", {
                                    {"\x1b[7~", ext(71)},
                                    {"\x1b[8~", ext(79)},
                                    {"\x1bOd", ext(115)},
                                    {"\x1b[8^", ext(117)},
                                });
}

TEST(KeyDecoder, SingleBytes) {
  const KeyDecoder decoder({}, 127);
  const Expectation cases[] = {
      {"\r", {13, 28}},    {"\x7f", {8, 14}},   {"\x08", {8, 35}},  {"\x03", {3, 46}},  {std::string(1, '\0'), {0, 3}},
      {"\t", {9, 15}},     {"\n", {10, 36}},    {"a", {'a', 30}},   {"A", {'A', 30}},   {"q", {'q', 16}},
      {"m", {'m', 50}},    {"1", {'1', 2}},     {"0", {'0', 11}},   {" ", {' ', 57}},   {"~", {'~', 41}},
      {"\x01", {1, 30}},   {"\x1a", {26, 44}},  {"\x1c", {28, 43}}, {"\x1d", {29, 27}}, {"\xc3", {0xc3, 0}},
      {"\xe0", {0xe0, 0}}, {"\xff", {0xff, 0}},
  };
  for (const Expectation& c : cases) {
    const KeyDecoder::Result result = decoder.decode(c.bytes + "z");
    EXPECT_EQ(result.status, Status::kComplete) << printable(c.bytes);
    EXPECT_EQ(result.used, 1);
    EXPECT_EQ(result.key, c.key) << printable(c.bytes);
  }
  // A terminal whose erase byte is Ctrl-H: both bytes are Backspace.
  const KeyDecoder ctrl_h({}, 8);
  EXPECT_EQ(ctrl_h.decode("\x08").key, (PcKey{8, 14}));
  EXPECT_EQ(ctrl_h.decode("\x7f").key, (PcKey{8, 14}));
}

TEST(KeyDecoder, AltIsAnEscPrefix) {
  const KeyDecoder decoder({}, 127);
  const Expectation cases[] = {
      {"\x1b"
       "a",
       ext(30)},
      {"\x1bQ", ext(16)},
      {"\x1bm", ext(50)},
      {"\x1b"
       "1",
       ext(120)},
      {"\x1b"
       "9",
       ext(128)},
      {"\x1b"
       "0",
       ext(129)},
      {"\x1b-", ext(130)},
      {"\x1b=", ext(131)},
      {"\x1b\r", ext(28)},
      {"\x1b\x7f", ext(14)},
      {"\x1b\t", ext(165)},
      // With Shift too: the Alt code of the key.
      {"\x1bO", ext(24)},
      {"\x1b!", ext(120)},
      {"\x1b)", ext(129)},
      {"\x1b_", ext(130)},
      {"\x1b+", ext(131)},
      {"\x1b{", ext(26)},
      {"\x1b[", ext(26)},
      {"\x1b?", ext(53)},
  };
  for (const Expectation& c : cases) {
    // Esc [ and Esc O may still begin a sequence: only once the delay is over.
    const KeyDecoder::Result result = decoder.decode(c.bytes, true);
    EXPECT_EQ(result.status, Status::kComplete) << printable(c.bytes);
    EXPECT_EQ(result.used, 2) << printable(c.bytes);
    EXPECT_EQ(result.key, c.key) << printable(c.bytes);
  }
  // Esc [ before a byte that no sequence holds is Alt-[ too.
  EXPECT_EQ(decoder.decode("\x1b[\x01").key, ext(26));
  EXPECT_EQ(decoder.decode("\x1b[\x01").used, 2);
  // Esc Esc may be the start of Alt with a cursor key.
  EXPECT_EQ(decoder.decode("\x1b\x1b").status, Status::kNeedMore);
  EXPECT_EQ(decoder.decode("\x1b\x1b", true).key, ext(1));
  // Esc before a byte that has no Alt key stands alone.
  EXPECT_EQ(decoder.decode("\x1b\x02").status, Status::kNotAKey);
  EXPECT_EQ(decoder.decode("\x1b ").status, Status::kNotAKey);
}

// Some terminals send Alt with a cursor or function key as Esc and the key's
// sequence.
TEST(KeyDecoder, EscBeforeASequenceIsAltWithThatKey) {
  const KeyDecoder decoder(load_capabilities("xterm-256color").keys, 127);
  const Expectation cases[] = {
      {"\x1b\x1b[A", ext(152)}, {"\x1b\x1bOD", ext(155)},   {"\x1b\x1b[1;5D", ext(155)},
      {"\x1b\x1bOP", ext(104)}, {"\x1b\x1b[24~", ext(140)}, {"\x1b\x1b[3~", ext(163)},
  };
  for (const Expectation& c : cases) {
    const KeyDecoder::Result result = decoder.decode(c.bytes + "x");
    EXPECT_EQ(result.status, Status::kComplete) << printable(c.bytes);
    EXPECT_EQ(result.used, static_cast<int>(c.bytes.size())) << printable(c.bytes);
    EXPECT_EQ(result.key, c.key) << printable(c.bytes);
  }
  EXPECT_EQ(decoder.decode("\x1b\x1b[1;").status, Status::kNeedMore);
  const KeyDecoder::Result swallowed = decoder.decode("\x1b\x1b[200~a");
  EXPECT_EQ(swallowed.used, 7);
  EXPECT_FALSE(swallowed.key.has_value());
  // Cut short, the sequence is not one: Alt-Esc, and the rest comes after.
  EXPECT_EQ(decoder.decode("\x1b\x1b[1;", true).key, ext(1));
  EXPECT_EQ(decoder.decode("\x1b\x1b[1;", true).used, 2);
}

TEST(KeyDecoder, OtherSequencesAreSwallowedWhole) {
  const KeyDecoder decoder({}, 127);
  // SS3 stands before one byte: with one that makes no key, both go.
  for (const std::string bytes :
       {"\x1b[200~", "\x1b[201~", "\x1b[I", "\x1b[12;40R", "\x1b[?1;2c", "\x1bOz", "\x1bO ", "\x1bO~", "\x1bO2P"}) {
    const KeyDecoder::Result result = decoder.decode(bytes + "a");
    EXPECT_EQ(result.status, Status::kComplete) << printable(bytes);
    EXPECT_EQ(result.used, static_cast<int>(bytes.size())) << printable(bytes);
    EXPECT_FALSE(result.key.has_value()) << printable(bytes);
  }
}

// A mouse report left switched on by another program types nothing.
TEST(KeyDecoder, MouseReportsAreSwallowedWhole) {
  const KeyDecoder decoder(load_capabilities("xterm-256color").keys, 127);
  const std::string reports[] = {
      "\x1b[M !!",        // X10: button 1 pressed at column 1, row 1
      "\x1b[M#\xff\x7f",  // released, far right, bytes above 127
      "\x1b[M`\x1b[",     // a wheel report whose column and row look like Esc [
      "\x1b[<0;120;40M",  // SGR, pressed
      "\x1b[<0;120;40m",  // SGR, released
      "\x1b[32;120;40M",  // urxvt
      // UTF-8 coordinates: column and row 96 and more as two bytes each
      "\x1b[M \xc4\x80\xc4\x80",
      "\x1b[M#!\xdf\xbf",
      "\x1b[M`\xc2\x80!",
  };
  for (const std::string& bytes : reports) {
    const KeyDecoder::Result result = decoder.decode(bytes + "a");
    EXPECT_EQ(result.status, Status::kComplete) << printable(bytes);
    EXPECT_EQ(result.used, static_cast<int>(bytes.size())) << printable(bytes);
    EXPECT_FALSE(result.key.has_value()) << printable(bytes);
  }
  // An X10 report waits for its three bytes; cut short by the delay, what
  // came of it is dropped.
  for (const std::string bytes : {"\x1b[M", "\x1b[M ", "\x1b[M !", "\x1b[M \xc4", "\x1b[M \xc4\x80\xc4"}) {
    EXPECT_EQ(decoder.decode(bytes).status, Status::kNeedMore) << printable(bytes);
    const KeyDecoder::Result cut = decoder.decode(bytes, true);
    EXPECT_EQ(cut.used, static_cast<int>(bytes.size())) << printable(bytes);
    EXPECT_FALSE(cut.key.has_value()) << printable(bytes);
  }
}

TEST(KeyDecoder, IncompleteSequencesWaitUnlessFinal) {
  const KeyDecoder decoder({}, 127);
  for (const std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[20", "\x1bO1"}) {
    EXPECT_EQ(decoder.decode(bytes).status, Status::kNeedMore) << printable(bytes);
  }
  for (const std::string bytes : {"\x1b", "\x1b[1;5", "\x1b[20"}) {
    EXPECT_EQ(decoder.decode(bytes, true).status, Status::kNotAKey) << printable(bytes);
  }
  // SS3 and the byte after it, cut short, are dropped together.
  const KeyDecoder::Result ss3 = decoder.decode("\x1bO1", true);
  EXPECT_EQ(ss3.status, Status::kComplete);
  EXPECT_EQ(ss3.used, 3);
  EXPECT_FALSE(ss3.key.has_value());
  EXPECT_EQ(decoder.decode("\x1b[1\x01").status, Status::kNotAKey);
}

TEST(KeyStream, LoneEscAfterTheDelay) {
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("\x1b", t0);
  EXPECT_EQ(stream.take(t0), std::nullopt);
  EXPECT_EQ(stream.take(t0 + 10ms), std::nullopt);
  const int left = stream.milliseconds_to_deadline(t0 + 10ms);
  EXPECT_GE(left, 90);
  EXPECT_LE(left, 91);
  EXPECT_EQ(stream.take(t0 + 99ms), std::nullopt);
  EXPECT_EQ(stream.take(t0 + kDefaultEscDelay), (PcKey{27, 1}));
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(stream.milliseconds_to_deadline(t0), -1);
}

TEST(KeyStream, BytesArrivingWithinTheDelayCompleteTheSequence) {
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("\x1b", t0);
  stream.feed("[1;5", t0 + 30ms);
  EXPECT_EQ(stream.take(t0 + 60ms), std::nullopt);  // 30 ms after the last byte
  stream.feed("D", t0 + 65ms);
  EXPECT_EQ(stream.take(t0 + 65ms), ext(115));
  EXPECT_TRUE(stream.empty());
}

// On a slow link (ssh, a serial line) the bytes of one key arrive far
// apart; within the delay they still make the key.
TEST(KeyStream, CursorKeyWhoseBytesArriveFortyFiveMillisecondsApart) {
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("\x1b", t0);
  EXPECT_EQ(stream.take(t0 + 45ms), std::nullopt);
  stream.feed("[", t0 + 45ms);
  EXPECT_EQ(stream.take(t0 + 90ms), std::nullopt);
  stream.feed("D", t0 + 90ms);
  EXPECT_EQ(stream.take(t0 + 90ms), ext(75));
  EXPECT_TRUE(stream.empty());
}

TEST(KeyStream, EscDelayFromTheEnvironment) {
  struct Case {
    const char* value;
    std::chrono::milliseconds delay;
  };
  const Case cases[] = {
      {nullptr, 100ms},
      {"", 100ms},
      {"25", 25ms},
      {"0", 0ms},
      {"1000", 1000ms},
      {"abc", 100ms},
      {"-5", 100ms},
      {"12ms", 100ms},
      {" 25", 100ms},
      {"60001", 60000ms},
      {"99999999999999999999999", 100ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(esc_delay_setting(c.value), c.delay) << (c.value != nullptr ? c.value : "(unset)");
  }
  // A short delay set by the user: a lone Esc is a key that much sooner.
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder, 25ms);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("\x1b", t0);
  EXPECT_EQ(stream.take(t0 + 24ms), std::nullopt);
  EXPECT_EQ(stream.take(t0 + 25ms), (PcKey{27, 1}));
}

TEST(KeyStream, TimedOutPrefixBecomesSeparateKeys) {
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("\x1b[1;", t0);
  const auto later = t0 + 100ms;
  EXPECT_EQ(stream.take(later), (PcKey{27, 1}));
  EXPECT_EQ(stream.take(later), (PcKey{'[', 26}));
  EXPECT_EQ(stream.take(later), (PcKey{'1', 2}));
  EXPECT_EQ(stream.take(later), (PcKey{';', 39}));
  EXPECT_EQ(stream.take(later), std::nullopt);
  // Alt-O (Esc O) is no sequence cut short: one key, no Esc.
  stream.feed("\x1bO", later);
  EXPECT_EQ(stream.take(later), std::nullopt);
  EXPECT_EQ(stream.take(later + kDefaultEscDelay), ext(24));
  EXPECT_TRUE(stream.empty());
}

TEST(KeyStream, PastedTextArrivesAsTypedKeys) {
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("\x1b[200~ab\r\x1b[201~\x1bOD", t0);
  std::vector<PcKey> keys;
  while (const std::optional<PcKey> key = stream.take(t0)) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<PcKey>{{'a', 30}, {'b', 48}, {13, 28}, ext(75)}));
}

// Whether the bytes fed leave a paste open, after each piece, wherever the
// pieces split the marks.
TEST(PasteMarks, OpenUntilTheEndMarkWhereverTheReadsSplitThem) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<bool> open;  // after each piece
  };
  const std::vector<Case> cases = {
      {{"\x1b[200~abc", "def\x1b[201~"}, {true, false}},
      {{"\x1b[20", "0~abc", "\x1b[201~x"}, {false, true, false}},
      {{"\x1b[200~x\x1b", "[201~"}, {true, false}},
      {{"\x1b[200~x\x1b[2", "0", "1", "~q"}, {true, true, true, false}},
      {{"a\x1b[A\x1b\x1b[2", "00~"}, {false, true}},
      {{"\x1b[200~", "\x1b[201~\x1b[200~"}, {true, true}},
      {{"\x1b[200~\x1b[201~a"}, {false}},
      // Other sequences that begin alike.
      {{"\x1b[2001~\x1b[20~\x1b[2"}, {false}},
      {{"\x1b[200~\x1b[2011~\x1b[1;5D"}, {true}},
  };
  for (const Case& c : cases) {
    PasteMarks marks;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      marks.feed(c.pieces[i]);
      EXPECT_EQ(marks.open(), c.open[i]) << printable(c.pieces[0]) << ", piece " << i;
    }
  }
}

// Each key says which paste it came from: a number of its own per paste,
// 0 for a key typed outside one; a discard amid a paste leaves the keys
// still to come in it.
TEST(KeyStream, KeysKnowThePasteTheyCameFrom) {
  const KeyDecoder decoder({}, 127);
  KeyStream stream(decoder);
  const auto t0 = KeyStream::Clock::now();
  stream.feed("a\x1b[200~bc\x1b[201~d\x1b[200~e", t0);
  std::vector<std::pair<char, int>> keys;
  while (const std::optional<PcKey> key = stream.take(t0)) {
    keys.emplace_back(static_cast<char>(key->char_code), stream.paste_of_last_key());
  }
  ASSERT_EQ(keys.size(), 5u);
  const int first = keys[1].second;
  const int second = keys[4].second;
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(keys, (std::vector<std::pair<char, int>>{{'a', 0}, {'b', first}, {'c', first}, {'d', 0}, {'e', second}}));
  EXPECT_TRUE(stream.paste_arriving());

  stream.clear();
  stream.feed("f\x1b[201~g", t0);
  EXPECT_EQ(stream.take(t0), (PcKey{'f', 33}));
  EXPECT_EQ(stream.paste_of_last_key(), second);
  EXPECT_EQ(stream.take(t0), (PcKey{'g', 34}));
  EXPECT_EQ(stream.paste_of_last_key(), 0);
  EXPECT_FALSE(stream.paste_arriving());

  // Bytes passed over make no keys; only their marks count.
  stream.feed("\x1b[200~h", t0);
  stream.pass_over("ijk\x1b[201~lm");
  EXPECT_FALSE(stream.paste_arriving());
  EXPECT_EQ(stream.take(t0), (PcKey{'h', 35}));
  EXPECT_EQ(stream.take(t0), std::nullopt);
}

}  // namespace
}  // namespace veldrask::host::ansi
