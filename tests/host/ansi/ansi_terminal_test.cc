// The keys a console takes from a terminal of the VT100 line, and what the
// give-back drops of them, on a scripted device.
#include "host/ansi/ansi_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "fakes/fake_streams.h"
#include "fakes/fake_terminal_device.h"
#include "host/ansi/glyphs.h"
#include "host/posix/terminfo.h"
#include "support/counted_endings.h"
#include "support/printable.h"
#include "support/scripted_console.h"

namespace veldrask::host::ansi {
namespace {

using console::Console;
using veldrask::testing::printable;
using Rig = testing::ScriptedConsole;

TEST(ConsoleTerminalKeys, PollKeepsAndDropsKeysByScanCode) {
  struct Case {
    std::string bytes;
    std::string result;
  };
  const Case cases[] = {
      {"a", "a"},
      {"\x1bOP", std::string("\0;", 2)},     // F1: 0, 59
      {"\x1b[A", std::string("\0H", 2)},     // Up: 0, 72
      {"\x1b[Z", std::string("\0\x0f", 2)},  // Shift-Tab: 0, 15
      {"\x1bq", std::string("\0\x10", 2)},   // Alt-Q: 0, 16
      {"\x1b\r", ""},                        // Alt-Enter (28): dropped
      {"\x1b\x1b", ""},                      // Alt-Esc (1): dropped
      {"\x1b[1;5A", ""},                     // Ctrl-Up (141): dropped
      {"\x1b[1;5Ab", "b"},                   // dropped, then the next key
      // The ends of the runs of codes a poll keeps.
      {"\x1b\x7f", ""},                                  // Alt-Backspace (14): dropped
      {"\x1b;", ""},                                     // Alt-; (39): dropped
      {"\x1b,", ""},                                     // Alt-comma (51): dropped
      {"\x1b[H", std::string("\0G", 2)},                 // Home: 0, 71
      {"\x1b[5~", std::string("\0I", 2)},                // PgUp: 0, 73
      {"\x1b[D", std::string("\0K", 2)},                 // Left: 0, 75
      {"\x1b[C", std::string("\0M", 2)},                 // Right: 0, 77
      {"\x1b[F", std::string("\0O", 2)},                 // End: 0, 79
      {"\x1b\x31", std::string("\0\x78", 2)},            // Alt-1: 0, 120
      {"\x1b[5;5~", std::string("\0\x84", 2)},           // Ctrl-PgUp: 0, 132
      {"\x1b[24~", std::string("\0\x86", 2)},            // F12: 0, 134
      {"\x1b[24;3~", std::string("\0\x8c", 2)},          // Alt-F12: 0, 140
      {"\x1b[2;5~", ""},                                 // Ctrl-Ins (146): dropped
      {"\x1b[1;3A", ""},                                 // Alt-Up (152): dropped
      {std::string(1, '\0'), std::string("\0\x03", 2)},  // Ctrl-2: 0, 3
      {"\x7f", "\x08"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.device().add_input(c.bytes);
    EXPECT_EQ(rig.console.poll_key(), c.result) << printable(c.bytes);
    EXPECT_EQ(rig.device().input_left(), 0u);
  }
}

TEST(ConsoleTerminalKeys, PollWaitsOnlyAfterTwoEmptyPollsAndReturnsAtOnceWithAKey) {
  Rig rig;
  EXPECT_EQ(rig.console.poll_key(), "");
  EXPECT_EQ(rig.device().waits(), 0);
  rig.device().add_later("k");
  EXPECT_EQ(rig.console.poll_key(), "k");
  EXPECT_EQ(rig.device().waits(), 1);
  // It waits for the key, not for a clock tick.
  EXPECT_EQ(rig.device().last_timeout(), -1);
  // A key resets the count.
  EXPECT_EQ(rig.console.poll_key(), "");
  EXPECT_EQ(rig.device().waits(), 1);
}

TEST(ConsoleTerminalKeys, PollHidesTheCursorAndPresents) {
  Rig rig;
  rig.console.clear_screen();
  rig.show_cursor(7, 7);
  rig.console.poll_key();
  EXPECT_FALSE(rig.console.frame().cursor_visible);
  EXPECT_NE(rig.device().written().find("\x1b[2J"), std::string::npos);
}

TEST(ConsoleTerminalKeys, ReadKeyWaitsForWholeKeys) {
  Rig rig;
  rig.device().add_later("\x1b[1;");
  rig.device().add_later("5D");
  EXPECT_EQ(rig.console.next_key(), (PcKey{0, 115}));
  // A lone Esc once the delay has passed, nothing else arriving meanwhile.
  rig.device().add_later("\x1b");
  rig.device().add_silence();
  EXPECT_EQ(rig.console.next_key(), (PcKey{27, 1}));
  rig.device().add_input("\r");
  EXPECT_TRUE(rig.console.key_waiting());
  EXPECT_TRUE(rig.console.key_waiting());
  EXPECT_EQ(rig.console.next_key(), (PcKey{13, 28}));
  EXPECT_FALSE(rig.console.key_waiting());
}

// A timed wait ends at its deadline, not before, whatever wakes it in
// between (an event, bytes that make no key, an Esc delay that ends in no
// key); a key that becomes whole
// meanwhile (a lone Esc once its delay has passed, the rest of a sequence)
// ends it at once.
TEST(ConsoleTerminalKeys, ATimedWaitNeverEndsBeforeItsDeadline) {
  using Clock = std::chrono::steady_clock;
  constexpr int kTimeout = 60;
  constexpr std::chrono::milliseconds kEscDelay{20};
  struct Case {
    const char* what;
    std::function<void(FakeTerminalDevice&)> script;
    WaitResult result;
    std::optional<PcKey> key;
    std::chrono::milliseconds at_least;
  };
  const Case cases[] = {
      {"an event",
       [](FakeTerminalDevice& d) {
         d.add_event(Event{EventKind::kResized, 0});
       },
       WaitResult::kTimeout, std::nullopt, std::chrono::milliseconds(kTimeout)},
      {"a mouse report", [](FakeTerminalDevice& d) { d.add_later("\x1b[M !!"); }, WaitResult::kTimeout, std::nullopt,
       std::chrono::milliseconds(kTimeout)},
      {"half a mouse report, dropped once the Esc delay has passed",
       [](FakeTerminalDevice& d) { d.add_later("\x1b[M !"); }, WaitResult::kTimeout, std::nullopt,
       std::chrono::milliseconds(kTimeout)},
      {"a lone Esc", [](FakeTerminalDevice& d) { d.add_later("\x1b"); }, WaitResult::kKey, PcKey{27, 1}, kEscDelay},
      {"half a key, then its rest",
       [](FakeTerminalDevice& d) {
         d.add_later("\x1b[1;");
         d.add_later("5D", std::chrono::milliseconds(10));
       },
       WaitResult::kKey, PcKey{0, 115}, std::chrono::milliseconds(10)},
  };
  struct Ignoring final : EventHandler {
    void on_event(const Event&) override {}
  } handler;
  for (const Case& c : cases) {
    FakeTerminalDevice device;
    device.set_event_handler(&handler);
    AnsiTerminal terminal(device, builtin_capabilities(), build_glyph_table("UTF-8"), posix::terminfo_parameters,
                          kEscDelay);
    c.script(device);
    // Then nothing arrives for as long as the waits ask.
    for (int i = 0; i < 4; ++i) device.add_silence();
    // On the device's clock, on which the rest of a key arrives after its
    // delay.
    const Clock::time_point start = device.now();
    EXPECT_EQ(terminal.wait_for_key(kTimeout), c.result) << c.what;
    EXPECT_GE(device.now() - start, c.at_least) << c.what;
    EXPECT_EQ(terminal.take_key(), c.key) << c.what;
  }
}

TEST(ConsoleTerminalKeys, BackspaceIsTheTerminalsEraseByte) {
  FakeStreams streams(false, false);
  FakeTerminalDevice device;
  device.set_erase_byte(8);
  AnsiTerminal terminal(device, builtin_capabilities(), build_glyph_table("UTF-8"), posix::terminfo_parameters);
  testing::CountedEndings endings;
  Console console(streams, &terminal, endings);
  device.add_input("\x08\x7f");
  EXPECT_EQ(console.next_key(), (PcKey{8, 14}));
  EXPECT_EQ(console.next_key(), (PcKey{8, 14}));
}

TEST(ConsoleTerminalKeys, EventsReachTheirHandlerFromInsideAKeyWait) {
  struct Counter final : EventHandler {
    void on_event(const Event& event) override { events.push_back(event); }
    std::vector<Event> events;
  } counter;
  Rig rig;
  rig.device().set_event_handler(&counter);
  rig.device().add_event(Event{EventKind::kResized, 0});
  rig.device().add_later("x");
  EXPECT_EQ(rig.console.next_key(), (PcKey{'x', 45}));
  EXPECT_EQ(counter.events, (std::vector<Event>{Event{EventKind::kResized, 0}}));
}

TEST(ConsoleTerminalKeys, DiscardDropsEverythingTyped) {
  Rig rig;
  rig.device().add_input("abc\x1b[");
  EXPECT_TRUE(rig.console.key_waiting());
  rig.console.discard_keys();
  EXPECT_FALSE(rig.console.key_waiting());
  rig.device().add_input("d");
  EXPECT_EQ(rig.console.next_key(), (PcKey{'d', 32}));
}

// A paste still arriving when the terminal is given back (its first q
// ended the run) is read to its end mark, in as many pieces as it comes in,
// the end mark split between two of them, and dropped: nothing of it is
// left for the shell. What comes after the piece with the end mark is not
// waited for. The keys that had arrived before stay for a take-over.
TEST(ConsoleTerminalKeys, GiveBackReadsAPasteStillArrivingToItsEndAndDropsIt) {
  Rig rig;
  rig.console.clear_screen();
  rig.present();
  rig.device().add_input(std::string(kPasteStart) + "sunset\rqq");
  for (const char c : std::string("sunset\rq")) {
    EXPECT_EQ(rig.console.next_key().value_or(PcKey{}).char_code, static_cast<std::uint8_t>(c));
  }
  rig.device().add_later(std::string(5000, 'q'));
  rig.device().add_later("\rtouch RAN-A\r\x1b[20");
  rig.device().add_later("1~typed after the paste");
  rig.device().add_later("typed later");
  rig.device().clear_written();
  rig.console.give_back();
  EXPECT_EQ(rig.device().input_left(), 1u);
  const std::string given_back = rig.device().written();
  EXPECT_EQ(given_back.find("RAN-A"), std::string::npos);
  EXPECT_NE(given_back.find("\x1b[?2004l"), std::string::npos) << printable(given_back);
  EXPECT_FALSE(rig.device().raw());

  rig.console.take_over();
  EXPECT_EQ(rig.scripted.terminal.take_key(), (PcKey{'q', 16}));
  EXPECT_EQ(rig.scripted.terminal.take_key(), std::nullopt);
  EXPECT_EQ(rig.console.next_key(), (PcKey{'t', 20}));
}

// Without a paste under way the give-back waits for nothing.
TEST(ConsoleTerminalKeys, GiveBackWithoutAPasteUnderWayWaitsForNothing) {
  for (const std::string& typed : {std::string("ab"), std::string(kPasteStart) + "ab" + std::string(kPasteEnd)}) {
    Rig rig;
    rig.device().add_input(typed);
    EXPECT_EQ(rig.console.next_key(), (PcKey{'a', 30}));
    rig.device().add_later("c");
    const int waits = rig.device().waits();
    rig.console.give_back();
    EXPECT_EQ(rig.device().waits(), waits) << printable(typed);
    EXPECT_EQ(rig.device().input_left(), 1u) << printable(typed);
  }
}

// A poll ends the run at its wait, and a key wait at once.
TEST(ConsoleTerminalKeys, HungUpTerminalEndsTheRun) {
  Rig rig;
  rig.device().hang_up();
  EXPECT_EQ(rig.console.poll_key(), "");
  EXPECT_THROW(rig.console.poll_key(), testing::RunEnded);
  EXPECT_EQ(rig.endings.hang_ups, 1);
  Rig waiting;
  waiting.device().hang_up();
  EXPECT_THROW(waiting.console.next_key(), testing::RunEnded);
  EXPECT_EQ(waiting.endings.hang_ups, 1);
}

TEST(ConsoleTerminalKeys, RedirectedInputIsReadEvenWithATerminal) {
  FakeStreams streams(true, false, "q");
  FakeTerminalDevice device;
  device.set_reads_keys(false);
  AnsiTerminal terminal(device, builtin_capabilities(), build_glyph_table("UTF-8"), posix::terminfo_parameters);
  testing::CountedEndings endings;
  Console console(streams, &terminal, endings);
  device.add_input("z");
  EXPECT_EQ(console.poll_key(), "q");
  EXPECT_FALSE(device.raw());
}

}  // namespace
}  // namespace veldrask::host::ansi
