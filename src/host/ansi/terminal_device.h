// The user's terminal, as the console draws on it and reads keys from it.
//
// A Terminal is one output descriptor (where the screen is drawn) and, when
// standard input is the terminal, one input descriptor (where keys come
// from). Waits for input also watch the signal self-pipe, so that a signal
// wakes them; nothing here ever spins.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veldrask::host {

struct TerminalSize {
  int rows = 24;
  int columns = 80;
  bool operator==(const TerminalSize&) const = default;
};

enum class WaitResult {
  kInput,    // a byte can be read
  kSignal,   // the signal pipe became readable
  kTimeout,  // the time ran out
  kClosed,   // there is nothing left to wait for (no input side, hung up)
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The terminal type ($TERM), empty when unknown.
  virtual std::string type_name() const = 0;
  // The character set of the locale (nl_langinfo(CODESET)), e.g. "UTF-8".
  virtual std::string codeset() const = 0;
  // The descriptor the screen is drawn on; -1 for a terminal that is no
  // descriptor (the fake).
  virtual int output_fd() const = 0;

  // Writes all the bytes.
  virtual void write(std::string_view bytes) = 0;
  // The window size; 24 x 80 when the terminal does not say.
  virtual TerminalSize size() = 0;

  // True when keys are read from this terminal (standard input is it).
  virtual bool reads_keys() const = 0;
  // Reads what is there, without waiting: the number of bytes stored in
  // `buffer`, 0 when nothing is waiting, -1 once the input has hung up.
  virtual int read_available(char* buffer, int capacity) = 0;
  // Waits until a byte can be read, the signal pipe is readable, or
  // `timeout_ms` milliseconds have passed (-1: no limit).
  virtual WaitResult wait_for_input(int timeout_ms) = 0;

  // Raw mode on the key side (no echo, no line editing, Ctrl-C and Ctrl-Z as
  // bytes); nothing when keys are not read here. Again after give_back().
  virtual void take_over() = 0;
  // Puts the modes saved at the first take_over() back.
  virtual void give_back() = 0;
  // The modes found at start, for a crash handler to put back; null when the
  // modes were never changed.
  virtual const termios* saved_modes() const = 0;
  // The descriptor whose modes take_over() changes; -1 when none.
  virtual int modes_fd() const = 0;

  // The byte the Backspace key sends (the erase character of the modes found
  // at start; 127 when unknown).
  virtual std::uint8_t erase_byte() const = 0;
};

// The terminal the screen is drawn on: standard output when it is a
// terminal, else the controlling terminal when standard input is one, else
// none (null). `signal_fd` is the self-pipe the waits watch (-1: none).
std::unique_ptr<Terminal> open_terminal(int signal_fd);

// A terminal on given descriptors: the screen drawn on `output_fd` (closed
// with the terminal when `owns_output`), keys read from `input_fd` (-1:
// none), waits also watching `signal_fd` (-1: none).
std::unique_ptr<Terminal> make_posix_terminal(int output_fd, bool owns_output, int input_fd, int signal_fd);

}  // namespace veldrask::host
