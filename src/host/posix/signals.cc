#include "host/posix/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace veldrask::host::posix {

namespace {

// What the handlers may touch. Signal handlers cannot be given a context, so
// this is the one place of the program with process-wide state; it is only
// written before the handlers are installed or with them blocked.
struct HandlerState {
  int write_fd = -1;
  int terminal_fd = -1;
  termios modes{};
  bool has_modes = false;
  char restore_bytes[128] = {};
  std::size_t restore_length = 0;
};
HandlerState g_state;

constexpr int kForwarded[] = {SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void forward_signal(int signal_number) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds enough wake-ups.
  [[maybe_unused]] const ssize_t ignored = write(g_state.write_fd, &byte, 1);
  errno = saved_errno;
}

void restore_terminal_now() {
  if (g_state.terminal_fd < 0) return;
  [[maybe_unused]] ssize_t ignored = write(g_state.terminal_fd, g_state.restore_bytes, g_state.restore_length);
  if (g_state.has_modes) tcsetattr(g_state.terminal_fd, TCSAFLUSH, &g_state.modes);
}

void crash_signal(int signal_number) {
  restore_terminal_now();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void block_all(sigset_t& old) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
}

}  // namespace

SignalPipe::SignalPipe(bool catch_interrupt) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::strerror(errno));
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_state.write_fd = write_fd_;

  // An alternate stack lets the crash handlers run after a stack overflow.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  for (int signal_number : kForwarded) install(signal_number, forward_signal, SA_RESTART);
  if (catch_interrupt) install(SIGINT, forward_signal, SA_RESTART);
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
  for (int signal_number : kForwarded) install(signal_number, SIG_DFL, 0);
  install(SIGINT, SIG_DFL, 0);
  for (int signal_number : kCrashes) install(signal_number, SIG_DFL, 0);
  clear_crash_restore();
  g_state.write_fd = -1;
  close(read_fd_);
  close(write_fd_);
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

void SignalPipe::set_crash_restore(int terminal_fd, const termios* modes, std::string bytes) {
  sigset_t old;
  block_all(old);
  g_state.terminal_fd = terminal_fd;
  g_state.has_modes = modes != nullptr;
  if (modes != nullptr) g_state.modes = *modes;
  g_state.restore_length = std::min(bytes.size(), sizeof g_state.restore_bytes);
  std::memcpy(g_state.restore_bytes, bytes.data(), g_state.restore_length);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalPipe::clear_crash_restore() {
  sigset_t old;
  block_all(old);
  g_state.terminal_fd = -1;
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
