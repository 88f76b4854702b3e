// Standard input and standard output as the program sees them: whether each
// is the terminal, and byte access to them when they are redirected. Bytes
// pass unchanged both ways (no line-end translation).
#pragma once

#include <string>
#include <string_view>

namespace veldrask::host {

class Streams {
 public:
  virtual ~Streams() = default;

  // True when standard input is not the terminal: a file, a pipe, or a
  // character device that is not a terminal.
  virtual bool stdin_redirected() const = 0;
  // The same for standard output.
  virtual bool stdout_redirected() const = 0;

  // The next byte of standard input, 0..255, or -1 at its end (or when it
  // cannot be read any more). Blocks until a byte is there; events that
  // reach the run meanwhile go to the process's event handler first.
  virtual int read_stdin_byte() = 0;
  // True when a byte of standard input can be read without blocking (or its
  // end has been reached).
  virtual bool stdin_byte_ready() = 0;

  // Writes the bytes to standard output. They may wait in a buffer until
  // flush_stdout(), a read of standard input that may wait, or the end.
  virtual void write_stdout(std::string_view bytes) = 0;
  // Sends what write_stdout has buffered.
  virtual void flush_stdout() = 0;
  // Why standard output could not be written: the system's description of
  // the first write to it that failed ("No space left on device"), in the
  // same words on every host; empty while none has. A write given up at the
  // end of the run (a reader that took nothing) is no failure.
  virtual std::string stdout_failure() const = 0;
  // Writes the bytes to standard error at once; a failure there is ignored.
  virtual void write_stderr(std::string_view bytes) = 0;
};

}  // namespace veldrask::host
