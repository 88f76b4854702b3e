// Where the console's keys come from, and when the screen is drawn around
// them.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "editor/line_editor.h"
#include "fakes/fake_streams.h"
#include "host/terminal.h"
#include "support/counted_endings.h"

namespace veldrask::console {
namespace {

// A keyboard without a terminal.
struct KeyboardRig {
  explicit KeyboardRig(host::FakeStreams& streams) : keyboard(streams, nullptr, endings, [] {}) {}

  testing::CountedEndings endings;
  Keyboard keyboard;
};

// --- Keys from standard input ----------------------------------------------------

TEST(Keyboard, PollReadsRedirectedInputAndEndsTheRunAtItsEnd) {
  host::FakeStreams streams(true, false, std::string("a\0", 2));
  KeyboardRig rig(streams);
  EXPECT_EQ(rig.keyboard.poll_key(), "a");
  EXPECT_EQ(rig.keyboard.poll_key(), std::string(1, '\0'));
  EXPECT_EQ(rig.endings.input_ends, 0);
  EXPECT_THROW(rig.keyboard.poll_key(), testing::RunEnded);
  EXPECT_EQ(rig.endings.input_ends, 1);
}

// The line editor's keys: a redirected standard input's bytes, then nothing
// at its end, which is the editor's to report; the bytes of a standard input
// that is the console but gives no terminal keys end the run at their end.
TEST(Keyboard, EditorKeysFromStandardInput) {
  host::FakeStreams streams(true, false, "\x7f\x1b");
  KeyboardRig rig(streams);
  EXPECT_EQ(rig.keyboard.next_key(), (PcKey{127, 0}));
  EXPECT_EQ(rig.keyboard.next_key(), (PcKey{27, 0}));
  EXPECT_EQ(rig.keyboard.next_key(), std::nullopt);
  EXPECT_EQ(rig.endings.input_ends, 0);

  host::FakeStreams console_streams(false, false, "x");
  KeyboardRig on_console(console_streams);
  EXPECT_EQ(on_console.keyboard.next_key(), (PcKey{'x', 0}));
  EXPECT_THROW(on_console.keyboard.next_key(), testing::RunEnded);
  EXPECT_EQ(on_console.endings.input_ends, 1);
}

// --- Keys typed ahead --------------------------------------------------------------

// A terminal whose keys arrive in bursts, one burst at each wait, and that
// keeps the text of row 1 of every frame presented.
class BurstTerminal final : public host::Terminal {
 public:
  void add_burst(const std::string& characters) { bursts_.push_back(characters); }
  const std::vector<std::string>& presented_rows() const { return presented_; }

  void take_over() override {}
  void give_back(const host::Frame&) override {}
  void present(const host::Frame& frame) override { presented_.push_back(row_text_trimmed(frame, 1)); }
  void ring_bell() override {}
  void redraw_all() override {}
  host::TerminalSize size() override { return {25, 80}; }
  bool reads_keys() const override { return true; }
  bool key_waiting() override { return !keys_.empty(); }
  std::optional<host::PcKey> take_key() override {
    if (keys_.empty()) return std::nullopt;
    const char c = keys_.front();
    keys_.pop_front();
    return host::PcKey{static_cast<std::uint8_t>(c), 0};
  }
  host::WaitResult wait_for_key(int) override {
    if (bursts_.empty()) return host::WaitResult::kClosed;
    keys_.insert(keys_.end(), bursts_.front().begin(), bursts_.front().end());
    bursts_.pop_front();
    return host::WaitResult::kKey;
  }
  void discard_keys() override { keys_.clear(); }

 private:
  std::deque<std::string> bursts_;
  std::deque<char> keys_;
  std::vector<std::string> presented_;
};

// Keys typed ahead are read without drawing in between: a paste that
// arrives at one wait, longer than the editor's groups, is drawn whole in
// the one present before the next wait, never a key or a group at a time.
TEST(Keyboard, KeysTypedAheadAreDrawnInOnePresent) {
  const std::string paste = "sunset, the palette of the evening sky";
  BurstTerminal terminal;
  terminal.add_burst(paste);
  terminal.add_burst("\r");
  host::FakeStreams streams(false, false);
  testing::CountedEndings endings;
  Console console(streams, &terminal, endings);
  console.write_wrapping("? ");
  EXPECT_EQ(editor::edit_line(console), paste);
  EXPECT_EQ(terminal.presented_rows(), (std::vector<std::string>{"?", "? " + paste}));
}

}  // namespace
}  // namespace veldrask::console
