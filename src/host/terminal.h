// The user's terminal as the console uses it: it shows frames of the 80 x 25
// screen and delivers PC keys.
//
// How it does so is the host's own business: a POSIX host draws with the
// escape sequences of the terminal's type and decodes the bytes the terminal
// sends (host/ansi), a Windows host writes console cells and reads console
// key events. Nothing here names a platform type, and nothing ever spins:
// every wait blocks until something arrives or its time runs out.
#pragma once

#include <optional>

#include "host/frame.h"
#include "host/pc_key.h"

namespace veldrask::host {

struct TerminalSize {
  int rows = 24;
  int columns = 80;
  bool operator==(const TerminalSize&) const = default;
};

enum class WaitResult {
  kKey,      // a key may be there for take_key
  kTimeout,  // the time ran out
  kClosed,   // no key can come any more (the terminal hung up, the console went away)
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Takes the terminal over for the run: keys one by one, unechoed, Ctrl-C
  // and Ctrl-Break as keys; the picture is the program's from the next
  // present on. Called again after give_back() (a stop and a continue).
  virtual void take_over() = 0;
  // Presents `frame`, then puts back what the program changed: the modes,
  // colours, autowrap, the cursor's shape and visibility, a window's title.
  // The picture stays, with the cursor shown where the frame has it, where
  // the next command's output begins. Here alone the frame's cursor may stand on
  // row 26, column 1: the start of the row below the picture (the terminal
  // scrolls where it has no such row).
  virtual void give_back(const Frame& frame) = 0;

  // Draws what differs between the terminal and `frame`. Bells rung since the
  // last present sound once, after the drawing.
  virtual void present(const Frame& frame) = 0;
  virtual void ring_bell() = 0;
  // What the terminal shows is unknown (after a stop, a change of its size):
  // the next present draws everything again, at the size the terminal has then.
  virtual void redraw_all() = 0;
  // The size of the terminal's window.
  virtual TerminalSize size() = 0;

  // True when keys are read from this terminal.
  virtual bool reads_keys() const = 0;
  // True when a whole key has arrived; it stays for take_key.
  virtual bool key_waiting() = 0;
  // The next whole key that has arrived, without waiting.
  virtual std::optional<PcKey> take_key() = 0;
  // Waits until take_key may have a key, `timeout_ms` milliseconds have
  // passed (-1: no limit), or no key can come any more. Events that reach the
  // run meanwhile (a signal, the console closing) go to the process's event
  // handler first, which may end the run from inside the wait.
  virtual WaitResult wait_for_key(int timeout_ms) = 0;
  // Drops every key typed so far.
  virtual void discard_keys() = 0;
};

}  // namespace veldrask::host
