// A terminal as a byte device: the bytes that draw on it, the bytes its keys
// send, its size and its modes. AnsiTerminal (ansi_terminal.h) draws frames
// and decodes keys over one; the POSIX host's device is a terminal's file
// descriptors, the tests' device a script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal.h"

namespace veldrask::host::ansi {

enum class DeviceWait {
  kInput,    // a byte can be read
  kTimeout,  // the time ran out
  kEvent,    // an event reached the run and was handed on; wait again
  kClosed,   // there is nothing left to wait for (no input side, hung up)
};

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  // The terminal type ($TERM), empty when unknown.
  virtual std::string type_name() const = 0;
  // The character set of the locale (e.g. "UTF-8").
  virtual std::string codeset() const = 0;

  // Writes all the bytes, or gives up on a terminal that does not take them.
  virtual void write(std::string_view bytes) = 0;
  // The window size; 24 x 80 when the terminal does not say.
  virtual TerminalSize size() = 0;

  // True when keys are read from this terminal.
  virtual bool reads_keys() const = 0;
  // Reads what is there, without waiting: the number of bytes stored in
  // `buffer`, 0 when nothing is waiting, -1 once the input has hung up.
  virtual int read_available(char* buffer, int capacity) = 0;
  // Waits until a byte can be read, an event reached the run, or
  // `timeout_ms` milliseconds have passed (-1: no limit).
  virtual DeviceWait wait_for_input(int timeout_ms) = 0;
  // The same wait while the terminal is being given back, for the rest of
  // a paste: no event is handed on, and it gives kClosed at once when the
  // run ends by a signal (whose ending must not wait) or when one comes
  // meanwhile.
  virtual DeviceWait wait_at_give_back(int timeout_ms) = 0;

  // Raw mode on the key side (no echo, no line editing, Ctrl-C and Ctrl-Z as
  // bytes); nothing when keys are not read here. Again after give_back().
  // `give_back_bytes` is what puts the terminal's drawing state back, for an
  // ending that cannot draw (a crash).
  virtual void take_over(std::string_view give_back_bytes) = 0;
  // Puts the modes found at the first take_over() back; what was typed and
  // not read yet is dropped, so that it does not reach the next program.
  virtual void give_back() = 0;

  // The byte the Backspace key sends (the erase character of the modes found
  // at start; 127 when unknown).
  virtual std::uint8_t erase_byte() const = 0;
};

}  // namespace veldrask::host::ansi
