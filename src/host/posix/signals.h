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

#include <signal.h>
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
  // When the handlers are installed.
  enum class Start {
    kNow,
    // At the first watch(): until then the signals that end the run, SIGPIPE
    // and SIGXFSZ are only blocked (one call), and the others keep their
    // actions. A run that never waits (its input a regular file, its output
    // one that never stalls, no terminal) then makes no further call for
    // signals; one of them that came meanwhile is acted on at the end
    // (pending_unwatched_ending()).
    kAtFirstWatch,
  };

  // Installs the handlers for the signals that end the run (SIGINT only when
  // `catch_interrupt`), without SA_RESTART, so that a blocked call returns;
  // and for SIGWINCH, SIGTSTP and SIGCONT, one call a signal. A signal that
  // ends the run, and SIGTSTP, are left alone when they are ignored already
  // (nohup, a shell's background job): they stay ignored, and the destructor
  // leaves them so. SIGPIPE and SIGXFSZ are ignored, so that their failures
  // come back from the calls. The crash handlers for SIGSEGV, SIGBUS,
  // SIGABRT, SIGFPE and SIGILL come with the first set_crash_give_back(),
  // since until then a crash has nothing to put back. One instance per
  // process. Throws when the pipes cannot be made (kNow only).
  explicit SignalPipe(bool catch_interrupt, Start start = Start::kNow);
  ~SignalPipe();

  // Makes the pipes and installs the handlers, once; then the signals
  // blocked since the start are unblocked, and those that came meanwhile
  // reach the pipes. False when the pipes could not be made: the handlers
  // are installed all the same, and a signal still interrupts a wait.
  bool watch();
  bool watching() const { return watching_; }
  // For a run that never watched: the lowest signal that ends the run,
  // pending since the start and not ignored by whoever started the program;
  // 0 when none came (or the run watched). One call when none is pending.
  int pending_unwatched_ending() const;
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
  // The two pipes; false, with none made, when they cannot be.
  bool make_pipes();
  void install_handlers();

  bool catch_interrupt_;
  bool held_back_ = false;  // started with Start::kAtFirstWatch
  bool watching_ = false;
  // The signal mask at the start, put back once the handlers are there.
  sigset_t start_mask_{};
  int read_fd_ = -1;
  int write_fd_ = -1;
  int end_read_fd_ = -1;
  int end_write_fd_ = -1;
};

}  // namespace veldrask::host::posix
