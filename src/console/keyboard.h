// Where the console's keys come from: whole PC keys from the terminal when
// keys are read there, otherwise the bytes of standard input (redirected, or
// a terminal that gives no keys), each one a key of its own.
//
// Nothing here spins: a poll that keeps finding nothing blocks between its
// calls until a key comes, as every other wait does. The screen is brought
// up to date (`before_wait`) before any wait that may block. No key is held
// here: whether one is waiting is the terminal's or standard input's answer.
#pragma once

#include <functional>
#include <optional>

#include "host/pc_key.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "text/text.h"

namespace veldrask::console {

using host::PcKey;

// What ends the run from inside a key read, handed to the keyboard when it
// is made; the termination's endings. Each call ends the run and never comes
// back: it throws, as every ending does.
class RunEndings {
 public:
  // Ctrl-C or Ctrl-Break typed in the line editor.
  virtual void user_break() = 0;
  // A redirected standard input ran out during a poll or a key wait.
  virtual void input_ran_out() = 0;
  // The terminal can send no more keys (it hung up).
  virtual void hung_up() = 0;

 protected:
  ~RunEndings() = default;
};

class Keyboard final {
 public:
  // A read that meets the end of the run ends it through `endings`, which
  // must outlive the keyboard.
  Keyboard(host::Streams& streams, host::Terminal* terminal, RunEndings& endings, std::function<void()> before_wait);

  // A text of 0, 1 or 2 characters, at once: a character, or 0 and the scan
  // code of an extended key that a poll hands on (others are dropped).
  // Called again and again without a key, from the second call on it blocks
  // until a key comes (returning at once when one does). A redirected
  // standard input that has run out ends the run.
  text::Text poll_key();

  // True when a key can be read without waiting.
  bool key_waiting();
  // Waits for a key. A redirected standard input gives its next byte as
  // {byte, 0}, and nothing once it has run out; a line feed that comes
  // before any carriage return of it is {13, 0}, Enter. Otherwise the terminal's
  // keys, or without them standard input's bytes, whose end ends the run; a
  // terminal that hangs up ends it too.
  std::optional<PcKey> next_key();
  // The user asked to stop: ends the run through the endings.
  void user_break();
  // Drops every key already typed.
  void discard_keys();

 private:
  // next_key() when standard input is not redirected.
  PcKey read_key();
  // True when keys come from the terminal.
  bool from_terminal() const;
  // A key the poll hands on, from what the terminal has now.
  std::optional<text::Text> next_polled_key();
  // Standard input's next byte as a key, or nothing at its end.
  std::optional<PcKey> read_stdin_byte();
  // The run ended through its endings, which never come back.
  [[noreturn]] void end_by_input_end();
  [[noreturn]] void end_by_hang_up();

  host::Streams& streams_;
  host::Terminal* terminal_;
  RunEndings& endings_;
  std::function<void()> before_wait_;
  int empty_polls_ = 0;       // poll_key calls in a row that found nothing
  bool return_read_ = false;  // a byte 13 has come from standard input
};

}  // namespace veldrask::console
