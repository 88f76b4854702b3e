// Signals as the program sees them: every signal it cares about is turned
// into a byte on a self-pipe, which the waits for input watch beside their
// own descriptor. The handlers do nothing else, except for the crash
// signals, which put the terminal back before the default action.
#pragma once

#include <string>
#include <vector>

#include <termios.h>

namespace veldrask::host::posix {

class SignalPipe {
 public:
  // Installs the handlers for SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP,
  // SIGCONT (and SIGINT when `catch_interrupt`), and the crash handlers for
  // SIGSEGV, SIGBUS, SIGABRT, SIGFPE and SIGILL; SIGPIPE and SIGXFSZ are
  // ignored, so that their failures come back from the calls. One instance
  // per process.
  explicit SignalPipe(bool catch_interrupt);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // The read end: readable while a signal is pending.
  int fd() const { return read_fd_; }
  // The signals that arrived since the last call, in order (drains the pipe).
  std::vector<int> take_pending();

  // What a crash handler writes to the terminal and the modes it puts back
  // (none when `modes` is null) before the default action; set when the
  // terminal is taken over.
  void set_crash_restore(int terminal_fd, const termios* modes, std::string bytes);
  void clear_crash_restore();

  // Ends the process with the conventional status for `signal_number`: the
  // default action is put back and the signal raised again.
  [[noreturn]] static void die_by(int signal_number);

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace veldrask::host::posix
