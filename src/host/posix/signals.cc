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
  // The signals that were ignored when the handlers were installed: they are
  // left ignored, as the caller asked (nohup, a shell's background job).
  sigset_t left_ignored{};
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
// Signals that become other events. Only the stop is left ignored when it
// was ignored at the start: ignoring a change of size or a continue changes
// nothing for the process, and the run needs to know of both.
constexpr int kForwarded[] = {SIGWINCH, SIGTSTP, SIGCONT};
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

// `block_others`: every other signal waits while the handler runs.
void install(int signal_number, void (*handler)(int), int flags, bool block_others = false) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (block_others) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

bool ignored_now(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_IGN;
}

// Installs `handler` for the signal unless it was left ignored.
void take_over(int signal_number, void (*handler)(int), int flags) {
  if (sigismember(&g_state.left_ignored, signal_number) == 1) return;
  install(signal_number, handler, flags, true);
}

// Calls `visit` with each signal that ends the run: those of kEnding and
// the real-time ones.
template <typename Visit>
void for_each_ending_signal(Visit visit) {
  for (int signal_number : kEnding) visit(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) visit(signal_number);
}

void install_ending(void (*handler)(int), bool catch_interrupt) {
  for_each_ending_signal([&](int signal_number) {
    if (signal_number != SIGINT || catch_interrupt) take_over(signal_number, handler, 0);
  });
}

// Notes which of the signals the run would take over are ignored now.
void note_ignored_signals() {
  sigemptyset(&g_state.left_ignored);
  const auto note = [](int signal_number) {
    if (ignored_now(signal_number)) sigaddset(&g_state.left_ignored, signal_number);
  };
  for_each_ending_signal(note);
  note(SIGTSTP);
}

void block_all(sigset_t& old) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
}

void make_pipe(int& read_fd, int& write_fd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error(std::strerror(errno));
  read_fd = fds[0];
  write_fd = fds[1];
}

}  // namespace

bool ends_the_run(int signal_number) {
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) return true;
  return std::find(std::begin(kEnding), std::end(kEnding), signal_number) != std::end(kEnding);
}

SignalPipe::SignalPipe(bool catch_interrupt) {
  make_pipe(read_fd_, write_fd_);
  try {
    make_pipe(end_read_fd_, end_write_fd_);
  } catch (...) {
    close(read_fd_);
    close(write_fd_);
    throw;
  }
  g_state.write_fd = write_fd_;
  g_state.end_write_fd = end_write_fd_;
  g_state.end_signal = 0;

  // An alternate stack lets the crash handlers run after a stack overflow.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  note_ignored_signals();
  // No SA_RESTART: a call blocked when the run is to end returns at once.
  install_ending(forward_ending_signal, catch_interrupt);
  for (int signal_number : kForwarded) take_over(signal_number, forward_signal, SA_RESTART);
  for (int signal_number : kCrashes) {
    install(signal_number, crash_signal, SA_ONSTACK | SA_RESETHAND | SA_NODEFER);
  }
  // A closed standard output must not kill the program with its terminal raw.
  install(SIGPIPE, SIG_IGN, 0);
  // A file size limit must show as a failed or short write (a full disk),
  // not end the program.
  install(SIGXFSZ, SIG_IGN, 0);
}

SignalPipe::~SignalPipe() {
  install_ending(SIG_DFL, true);
  for (int signal_number : kForwarded) take_over(signal_number, SIG_DFL, 0);
  for (int signal_number : kCrashes) install(signal_number, SIG_DFL, 0);
  clear_crash_give_back();
  g_state.write_fd = -1;
  g_state.end_write_fd = -1;
  g_state.end_signal = 0;
  for (int fd : {read_fd_, write_fd_, end_read_fd_, end_write_fd_}) close(fd);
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
  g_state.output_fd = output_fd;
  g_state.output_flags = fcntl(output_fd, F_GETFL);
  g_state.modes_fd = modes_fd;
  g_state.has_modes = modes != nullptr;
  if (modes != nullptr) g_state.modes = *modes;
  g_state.give_back_length = std::min(bytes.size(), sizeof g_state.give_back_bytes);
  std::memcpy(g_state.give_back_bytes, bytes.data(), g_state.give_back_length);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::clear_crash_give_back() {
  sigset_t old;
  block_all(old);
  g_state.output_fd = -1;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::give_back_terminal() {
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
  struct sigaction handler {};
  sigaction(SIGTSTP, nullptr, &handler);
  install(SIGTSTP, SIG_DFL, 0);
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
