#include "host/posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/posix/write_all.h"

namespace veldrask::host::posix {

namespace {

// What the handlers may touch. Signal handlers cannot be given a context, so
// this is the one place of the program with process-wide state; it is only
// written before the handlers are installed or with them blocked, apart from
// `end_signal`, which only the handlers set.
struct HandlerState {
  int write_fd = -1;
  int end_write_fd = -1;
  volatile sig_atomic_t end_signal = 0;
  int output_fd = -1;
  int output_flags = -1;  // the output's file status flags when it was taken over
  int modes_fd = -1;
  termios modes{};
  bool has_modes = false;
  char give_back_bytes[128] = {};
  std::size_t give_back_length = 0;
  // The signals whose actions the pipe set, and only those, get their
  // default actions back at the end; one that was ignored when the handlers
  // were installed is not among them: it stays ignored, as the caller asked
  // (nohup, a shell's background job).
  sigset_t taken_over{};
  // Whether the crash handlers are in place: only once a terminal is taken
  // over is there anything for them to put back.
  bool crash_handlers = false;
};
HandlerState g_state;

// The signals that end the run, besides the real-time ones.
constexpr int kEnding[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void put_byte(int fd, int signal_number) {
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds enough wake-ups.
  [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
}

void forward_signal(int signal_number) {
  const int saved_errno = errno;
  put_byte(g_state.write_fd, signal_number);
  errno = saved_errno;
}

void forward_ending_signal(int signal_number) {
  const int saved_errno = errno;
  if (g_state.end_signal == 0) g_state.end_signal = signal_number;
  put_byte(g_state.write_fd, signal_number);
  put_byte(g_state.end_write_fd, signal_number);
  errno = saved_errno;
}

long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes what it can of the bytes to a non-blocking descriptor within
// `bound_ms`; false when the time ran out first. Only calls that a signal
// handler may make.
bool write_within(int fd, const char* bytes, std::size_t length, int bound_ms) {
  const long deadline = monotonic_ms() + bound_ms;
  while (length > 0) {
    const ssize_t done = write(fd, bytes, length);
    if (done > 0) {
      bytes += done;
      length -= static_cast<std::size_t>(done);
      continue;
    }
    if (done < 0 && errno != EAGAIN && errno != EINTR) return true;
    const long left = deadline - monotonic_ms();
    if (left <= 0) return false;
    pollfd ready{fd, POLLOUT, 0};
    poll(&ready, 1, static_cast<int>(left));
  }
  return true;
}

// The drawing state, then the modes found at start. The write never blocks;
// on a terminal that does not take it, it is queued for when the terminal
// takes output again (queue_after_stall); the modes are set at
// once, without waiting for the output to drain, and keys typed meanwhile
// are dropped.
void give_back_terminal_now() {
  if (g_state.output_fd < 0) return;
  const int fd = g_state.output_fd;
  const int flags = g_state.output_flags;
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const bool in_time = write_within(fd, g_state.give_back_bytes, g_state.give_back_length, kRestoreBoundMs);
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  if (!in_time) queue_after_stall(fd, g_state.give_back_bytes, g_state.give_back_length);
  if (g_state.has_modes) {
    tcflush(g_state.modes_fd, TCIFLUSH);
    tcsetattr(g_state.modes_fd, TCSANOW, &g_state.modes);
  }
}

void crash_signal(int signal_number) {
  give_back_terminal_now();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// The action that runs `handler`; `block_others`: every other signal waits
// while the handler runs.
struct sigaction action_for(void (*handler)(int), int flags, bool block_others) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (block_others) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = flags;
  return action;
}

void install(int signal_number, void (*handler)(int), int flags, bool block_others = false) {
  const struct sigaction action = action_for(handler, flags, block_others);
  sigaction(signal_number, &action, nullptr);
}

// Sets `handler` for the signal in the one call that also tells the action
// it replaces; where that was to ignore the signal, it is put back. Called
// with every signal blocked, so none arrives between the two calls (and one
// that came meanwhile is dropped once its ignoring is back).
void take_over(int signal_number, void (*handler)(int), int flags) {
  const struct sigaction action = action_for(handler, flags, true);
  struct sigaction old {};
  if (sigaction(signal_number, &action, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) {
    sigaction(signal_number, &old, nullptr);
    return;
  }
  sigaddset(&g_state.taken_over, signal_number);
}

// Sets `handler` for the signal whatever its action was.
void take_over_always(int signal_number, void (*handler)(int), int flags, bool block_others) {
  install(signal_number, handler, flags, block_others);
  sigaddset(&g_state.taken_over, signal_number);
}

// Calls `visit` with each signal that ends the run: those of kEnding and
// the real-time ones.
template <typename Visit>
void for_each_ending_signal(Visit visit) {
  for (int signal_number : kEnding) visit(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) visit(signal_number);
}

// The crash handlers and the alternate stack they run on, the first time a
// terminal is taken over. Called with every signal blocked.
void install_crash_handlers() {
  if (g_state.crash_handlers) return;
  g_state.crash_handlers = true;
  // An alternate stack lets the crash handlers run after a stack overflow.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (int signal_number : kCrashes) {
    take_over_always(signal_number, crash_signal, SA_ONSTACK | SA_RESETHAND | SA_NODEFER, false);
  }
}

void block_all(sigset_t& old) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
}

bool make_pipe(int& read_fd, int& write_fd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read_fd = fds[0];
  write_fd = fds[1];
  return true;
}

}  // namespace

bool ends_the_run(int signal_number) {
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) return true;
  return std::find(std::begin(kEnding), std::end(kEnding), signal_number) != std::end(kEnding);
}

SignalPipe::SignalPipe(bool catch_interrupt, Start start) : catch_interrupt_(catch_interrupt) {
  g_state.end_signal = 0;
  sigemptyset(&g_state.taken_over);
  g_state.crash_handlers = false;
  if (start == Start::kAtFirstWatch) {
    // Held back, and acted on at the first watch or at the end.
    sigset_t held;
    sigemptyset(&held);
    for_each_ending_signal([&](int signal_number) {
      if (signal_number != SIGINT || catch_interrupt_) sigaddset(&held, signal_number);
    });
    // Blocked, they make a failed call fail as ignored ones would.
    sigaddset(&held, SIGPIPE);
    sigaddset(&held, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &held, &start_mask_);
    held_back_ = true;
    return;
  }
  if (!make_pipes()) throw std::runtime_error(std::strerror(errno));
  install_handlers();
}

bool SignalPipe::watch() {
  if (watching_) return read_fd_ >= 0;
  const bool piped = make_pipes();
  install_handlers();
  return piped;
}

bool SignalPipe::make_pipes() {
  if (make_pipe(read_fd_, write_fd_) && make_pipe(end_read_fd_, end_write_fd_)) return true;
  const int saved_errno = errno;
  for (int* fd : {&read_fd_, &write_fd_, &end_read_fd_, &end_write_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  errno = saved_errno;
  return false;
}

void SignalPipe::install_handlers() {
  watching_ = true;
  g_state.write_fd = write_fd_;
  g_state.end_write_fd = end_write_fd_;
  sigset_t before;
  block_all(before);
  if (!held_back_) start_mask_ = before;
  // No SA_RESTART: a call blocked when the run is to end returns at once.
  for_each_ending_signal([&](int signal_number) {
    if (signal_number != SIGINT || catch_interrupt_) take_over(signal_number, forward_ending_signal, 0);
  });
  // Only the stop is left ignored when it was ignored at the start:
  // ignoring a change of size or a continue changes nothing for the
  // process, and the run needs to know of both.
  take_over(SIGTSTP, forward_signal, SA_RESTART);
  take_over_always(SIGWINCH, forward_signal, SA_RESTART, true);
  take_over_always(SIGCONT, forward_signal, SA_RESTART, true);
  // A closed standard output must not kill the program with its terminal raw.
  install(SIGPIPE, SIG_IGN, 0);
  // A file size limit must show as a failed or short write (a full disk),
  // not end the program.
  install(SIGXFSZ, SIG_IGN, 0);
  // What was held back since the start arrives now, through the handlers.
  sigprocmask(SIG_SETMASK, &start_mask_, nullptr);
}

int SignalPipe::pending_unwatched_ending() const {
  if (watching_) return 0;
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&pending, signal_number) != 1 || !ends_the_run(signal_number)) continue;
    // Only those held back here: one blocked by whoever started the program
    // stays as it was, as it would with the handlers in place.
    if (sigismember(&start_mask_, signal_number) == 1) continue;
    if (signal_number == SIGINT && !catch_interrupt_) continue;
    // A blocked signal stays pending even when it is ignored: whoever
    // started the program (nohup) asked for it to change nothing.
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    return signal_number;
  }
  return 0;
}

SignalPipe::~SignalPipe() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&g_state.taken_over, signal_number) == 1) install(signal_number, SIG_DFL, 0);
  }
  sigemptyset(&g_state.taken_over);
  g_state.crash_handlers = false;
  clear_crash_give_back();
  g_state.write_fd = -1;
  g_state.end_write_fd = -1;
  g_state.end_signal = 0;
  for (int fd : {read_fd_, write_fd_, end_read_fd_, end_write_fd_}) {
    if (fd >= 0) close(fd);
  }
  read_fd_ = write_fd_ = end_read_fd_ = end_write_fd_ = -1;
  // What was held back and never watched goes as the mask at the start
  // lets it.
  if (!watching_) sigprocmask(SIG_SETMASK, &start_mask_, nullptr);
}

std::vector<int> SignalPipe::take_pending() {
  std::vector<int> signals;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t got = read(read_fd_, bytes, sizeof bytes);
    if (got <= 0) break;
    signals.insert(signals.end(), bytes, bytes + got);
  }
  return signals;
}

int SignalPipe::end_signal() const { return g_state.end_signal; }

void SignalPipe::set_crash_give_back(int output_fd, int modes_fd, const termios* modes, std::string bytes) {
  sigset_t old;
  block_all(old);
  install_crash_handlers();
  g_state.output_fd = output_fd;
  g_state.output_flags = fcntl(output_fd, F_GETFL);
  g_state.modes_fd = modes_fd;
  g_state.has_modes = modes != nullptr;
  if (modes != nullptr) g_state.modes = *modes;
  g_state.give_back_length = std::min(bytes.size(), sizeof g_state.give_back_bytes);
  // Copied as the standard library copies (the C library's checked copy,
  // which a checked build would call here, is bound at start-up and maps
  // code of the library that no batch run needs).
  std::copy_n(bytes.data(), g_state.give_back_length, g_state.give_back_bytes);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::clear_crash_give_back() {
  sigset_t old;
  block_all(old);
  g_state.output_fd = -1;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::give_back_terminal() {
  // Only this side writes the descriptor, so it may be read unblocked: a run
  // without a terminal has nothing to give back.
  if (g_state.output_fd < 0) return;
  sigset_t old;
  block_all(old);
  give_back_terminal_now();
  g_state.output_fd = -1;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::stop_process() {
  sigset_t stop_and_continue;
  sigemptyset(&stop_and_continue);
  sigaddset(&stop_and_continue, SIGTSTP);
  sigaddset(&stop_and_continue, SIGCONT);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &stop_and_continue, &old);
  const struct sigaction stop_action = action_for(SIG_DFL, 0, false);
  struct sigaction handler {};
  sigaction(SIGTSTP, &stop_action, &handler);
  raise(SIGTSTP);
  // Unblocked, the stop takes effect before the call returns, and the call
  // returns once the process continues, with SIGCONT pending. The kernel
  // discards it instead for a process group that nobody could continue.
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
  sigprocmask(SIG_BLOCK, &stop_only, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
  sigset_t pending;
  sigpending(&pending);
  // Not stopped: the continue is announced all the same, so that the run
  // takes the terminal over again.
  if (sigismember(&pending, SIGCONT) != 1) raise(SIGCONT);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::die_by(int signal_number) {
  install(signal_number, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  // Signals whose default action does not end the process.
  _exit(128 + signal_number);
}

}  // namespace veldrask::host::posix
