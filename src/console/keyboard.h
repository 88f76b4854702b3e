// Where the console's keys come from: whole PC keys from the terminal when
// keys are read there, otherwise the bytes of standard input (redirected, or
// a terminal that gives no keys), each one a key of its own.
//
// Nothing here spins: a poll that keeps finding nothing blocks between its
// calls until a key comes, as every other wait does. The
// screen is brought up to date (`before_wait`) before any wait that may block.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "host/pc_key.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "text/text.h"

namespace veldrask::console {

using host::PcKey;

class Keyboard {
 public:
  Keyboard(host::Streams& streams, host::Terminal* terminal, std::function<void()> before_wait);

  // A text of 0, 1 or 2 characters, at once: a character, or 0 and the scan
  // code of an extended key that a poll hands on (others are dropped).
  // Called again and again without a key, from the second call on it blocks
  // until a key comes (returning at once when one does). A redirected
  // standard input that has run out calls the input-end handler.
  text::Text poll_key();

  // True when keys come from the terminal.
  bool from_terminal() const;
  bool key_waiting();
  // Waits for a key. Without a terminal's keys: standard input's next byte as
  // {byte, 0}, or Enter once it has run out.
  PcKey read_key();
  // When standard input is redirected: its next byte as the key {byte, 0},
  // or nothing once it has run out.
  std::optional<PcKey> read_stdin_key();
  // Drops every key already typed.
  void discard_keys();

  // Called when a redirected standard input runs out during a poll or a key
  // wait; it ends the run.
  void set_input_end_handler(std::function<void()> handler) { input_end_ = std::move(handler); }
  // Called when the terminal can send no more keys (it hung up); it ends
  // the run.
  void set_hang_up_handler(std::function<void()> handler) { hang_up_ = std::move(handler); }

 private:
  // The next key the terminal has, without waiting.
  std::optional<PcKey> next_terminal_key();
  // A key the poll hands on, from what the terminal has now.
  std::optional<text::Text> next_polled_key();
  std::optional<PcKey> read_stdin_byte();

  host::Streams& streams_;
  host::Terminal* terminal_;
  std::function<void()> before_wait_;
  std::function<void()> input_end_;
  std::function<void()> hang_up_;
  std::deque<PcKey> ready_keys_;  // keys taken from the terminal but not yet read
  int empty_polls_ = 0;           // poll_key calls in a row that found nothing
};

}  // namespace veldrask::console
