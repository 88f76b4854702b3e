// Signals as the program sees them: every signal it cares about is turned
// into a byte on a self-pipe, which the waits for input watch beside their
// own descriptor. The handlers do nothing else, except for the crash
// signals, which put the terminal back before the default action.
//
// A signal that ends the run is also marked on a second pipe that is never
// drained: from its arrival on, that pipe stays readable, so a write waiting
// for a terminal or a pipe that stopped reading can watch it without being
// woken by the other signals (a change of size, a stop).
#pragma once

#include <string>
#include <vector>

#include <termios.h>

namespace veldrask::host::posix {

// How long the terminal is given to take the bytes that put it back, once
// the run ends by a signal or a crash: a terminal that takes nothing for
// this long is given up, so that the process still ends within a second.
inline constexpr int kRestoreBoundMs = 300;

// Whether `signal_number` is one whose default action ends the process and
// that ends the run instead: HUP, INT, QUIT, TERM, USR1, USR2, ALRM, VTALRM,
// PROF, XCPU, SYS, TRAP, PWR, STKFLT, IO and the real-time signals (those
// the C library keeps for itself are left alone). The crash signals, PIPE
// and XFSZ are not among them.
bool ends_the_run(int signal_number);

class SignalPipe {
 public:
  // Installs the handlers for the signals that end the run (SIGINT only when
  // `catch_interrupt`), without SA_RESTART, so that a blocked call returns;
  // and for SIGWINCH, SIGTSTP and SIGCONT, one call a signal. A signal that
  // ends the run, and SIGTSTP, are left alone when they are ignored already
  // (nohup, a shell's background job): they stay ignored, and the destructor
  // leaves them so. SIGPIPE and SIGXFSZ are ignored, so that their failures
  // come back from the calls. The crash handlers for SIGSEGV, SIGBUS,
  // SIGABRT, SIGFPE and SIGILL come with the first set_crash_give_back(),
  // since until then a crash has nothing to put back. One instance per
  // process.
  explicit SignalPipe(bool catch_interrupt);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // The read end: readable while a signal is pending.
  int fd() const { return read_fd_; }
  // The signals that arrived since the last call, in order (drains the pipe).
  std::vector<int> take_pending();

  // Readable from the first signal that ends the run on, for ever.
  int end_fd() const { return end_read_fd_; }
  // That first signal; 0 while none has arrived.
  int end_signal() const;

  // What a crash handler writes to the terminal on `output_fd` and the modes
  // it puts back on `modes_fd` (none when `modes` is null) before the
  // default action; set when the terminal is taken over (the first call
  // installs the crash handlers), cleared when it is given back.
  void set_crash_give_back(int output_fd, int modes_fd, const termios* modes, std::string bytes);
  void clear_crash_give_back();
  // Does now what a crash handler would, when the terminal is still taken
  // over: for an ending that could not give it back itself.
  void give_back_terminal();

  // Stops the process as the default action of SIGTSTP does and returns
  // once it continues, or at once where the kernel does not stop it (a
  // process group with no job control above it). Either way a SIGCONT
  // follows on the pipe.
  void stop_process();

  // Ends the process with the conventional status for `signal_number`: the
  // default action is put back and the signal raised again.
  [[noreturn]] static void die_by(int signal_number);

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  int end_read_fd_ = -1;
  int end_write_fd_ = -1;
};

}  // namespace veldrask::host::posix
