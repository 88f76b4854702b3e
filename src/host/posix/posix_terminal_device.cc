#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "host/ansi/ansi_terminal.h"
#include "host/ansi/glyphs.h"
#include "host/posix/posix_terminal_device.h"
#include "host/posix/terminfo.h"
#include "host/posix/write_all.h"

namespace veldrask::host::posix {

namespace {

using ansi::DeviceWait;
using Clock = std::chrono::steady_clock;

// Polls the two descriptors (a negative one is left out) until one is
// ready or `deadline` has passed (none: no limit), the time left rounded
// up so that a wait never ends before its deadline, and again after a
// signal's interruption; poll's result.
int poll_until(pollfd (&fds)[2], std::optional<Clock::time_point> deadline) {
  for (;;) {
    int wait = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int ready = poll(fds, 2, wait);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

class PosixTerminalDevice final : public ansi::TerminalDevice {
 public:
  PosixTerminalDevice(int output_fd, bool owns_output, int input_fd, PosixProcess& process)
      : output_fd_(output_fd), owns_output_(owns_output), input_fd_(input_fd), process_(process) {
    termios modes{};
    const int fd = input_fd_ >= 0 ? input_fd_ : output_fd_;
    if (tcgetattr(fd, &modes) == 0 && modes.c_cc[VERASE] != _POSIX_VDISABLE && modes.c_cc[VERASE] != 0) {
      erase_ = modes.c_cc[VERASE];
    }
  }

  ~PosixTerminalDevice() override {
    give_back();
    if (owns_output_) close(output_fd_);
  }

  std::string type_name() const override {
    const char* name = std::getenv("TERM");
    return name != nullptr ? name : "";
  }

  std::string codeset() const override {
    const char* name = nl_langinfo(CODESET);
    return name != nullptr ? name : "";
  }

  // A terminal that hung up shows nothing any more: what it did not take is
  // dropped. One that stopped reading (flow control, a reader that went
  // away) is waited for until the run ends; the ending itself waits for it
  // only briefly, then leaves it what puts its modes back, for when it
  // takes output again.
  void write(std::string_view bytes) override {
    if (write_all(output_fd_, bytes, process_) || !process_.ending() || give_back_queued_) return;
    give_back_queued_ = true;
    queue_after_stall(output_fd_, give_back_bytes_.data(), give_back_bytes_.size());
  }

  TerminalSize size() override {
    winsize window{};
    for (int fd : {output_fd_, input_fd_}) {
      if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        return TerminalSize{window.ws_row, window.ws_col};
      }
    }
    return TerminalSize{};
  }

  bool reads_keys() const override { return input_fd_ >= 0; }

  int read_available(char* buffer, int capacity) override {
    if (input_fd_ < 0 || hung_up_) return -1;
    for (;;) {
      pollfd fd{input_fd_, POLLIN, 0};
      const int ready = poll(&fd, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      const bool hang_up = ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      if (ready <= 0 || (fd.revents & POLLIN) == 0) {
        if (hang_up) hung_up_ = true;
        return hang_up ? -1 : 0;
      }
      const ssize_t got = read(input_fd_, buffer, static_cast<std::size_t>(capacity));
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got > 0) return static_cast<int>(got);
      // A terminal that hung up stays readable and reads nothing (or fails)
      // for ever: remember it, so that no wait takes it for input again.
      if (got < 0 || hang_up) {
        hung_up_ = true;
        return -1;
      }
      return 0;
    }
  }

  DeviceWait wait_for_input(int timeout_ms) override {
    // After a hang-up the input is readable for ever without a byte.
    if (input_fd_ >= 0 && hung_up_) return DeviceWait::kClosed;
    std::optional<Clock::time_point> deadline;
    if (timeout_ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const int event_fd = process_.event_fd();
      if (input_fd_ < 0 && event_fd < 0 && timeout_ms < 0) return DeviceWait::kClosed;
      pollfd fds[2] = {{input_fd_, POLLIN, 0}, {event_fd, POLLIN, 0}};
      const int ready = poll_until(fds, deadline);
      if (ready < 0) return DeviceWait::kClosed;
      if (ready == 0) return DeviceWait::kTimeout;
      if (event_fd >= 0 && (fds[1].revents & POLLIN) != 0) {
        process_.dispatch();
        return DeviceWait::kEvent;
      }
      const short events = fds[0].revents;
      if ((events & POLLIN) != 0) return DeviceWait::kInput;
      if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) return DeviceWait::kClosed;
    }
  }

  DeviceWait wait_at_give_back(int timeout_ms) override {
    if (input_fd_ < 0 || hung_up_ || process_.ending()) return DeviceWait::kClosed;
    // The pipe that stays readable once a signal ends the run.
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {process_.signals().end_fd(), POLLIN, 0}};
    const int ready = poll_until(fds, Clock::now() + std::chrono::milliseconds(timeout_ms));
    if (ready < 0) return DeviceWait::kClosed;
    if (ready == 0) return DeviceWait::kTimeout;
    if ((fds[1].revents & POLLIN) != 0) return DeviceWait::kClosed;
    if ((fds[0].revents & POLLIN) != 0) return DeviceWait::kInput;
    return DeviceWait::kClosed;
  }

  void take_over(std::string_view give_back_bytes) override {
    give_back_bytes_ = give_back_bytes;
    if (input_fd_ >= 0 && !saved_ && tcgetattr(input_fd_, &saved_modes_) == 0) saved_ = true;
    // What a crash puts back: the drawing state, then the modes found at start.
    process_.signals().set_crash_give_back(output_fd_, input_fd_, saved_ ? &saved_modes_ : nullptr,
                                           std::string(give_back_bytes));
    if (!saved_) return;
    termios raw = saved_modes_;
    // Keys byte by byte, unechoed; Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q and Enter
    // arrive as the bytes they are. Output processing stays as it was.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // Set at once: waiting for the output to drain could wait for ever on a
    // terminal that stopped reading, and the output flags do not change.
    if (tcsetattr(input_fd_, TCSANOW, &raw) == 0) raw_ = true;
  }

  void give_back() override {
    process_.signals().clear_crash_give_back();
    if (!saved_ || !raw_) return;
    // What was typed and not read would reach the shell.
    tcflush(input_fd_, TCIFLUSH);
    tcsetattr(input_fd_, TCSANOW, &saved_modes_);
    raw_ = false;
  }

  std::uint8_t erase_byte() const override { return erase_; }

 private:
  int output_fd_;
  bool owns_output_;
  int input_fd_;
  PosixProcess& process_;
  std::uint8_t erase_ = 127;
  termios saved_modes_{};
  bool saved_ = false;
  bool raw_ = false;
  bool hung_up_ = false;           // the input side hung up: nothing will come
  std::string give_back_bytes_;    // what puts the terminal's drawing state back
  bool give_back_queued_ = false;  // left for a stalled terminal at the ending
};

}  // namespace

std::unique_ptr<ansi::TerminalDevice> make_terminal_device(int output_fd, bool owns_output, int input_fd,
                                                           PosixProcess& process) {
  return std::make_unique<PosixTerminalDevice>(output_fd, owns_output, input_fd, process);
}

std::unique_ptr<ansi::TerminalDevice> open_terminal_device(PosixProcess& process, bool input_is_terminal,
                                                           bool output_is_terminal) {
  const int input_fd = input_is_terminal ? STDIN_FILENO : -1;
  if (output_is_terminal) return make_terminal_device(STDOUT_FILENO, false, input_fd, process);
  if (!input_is_terminal) return nullptr;
  // Standard output goes elsewhere: the screen is drawn on the controlling
  // terminal, or, without one (a session of its own), on the terminal that
  // standard input is. Opened non-blocking: its writes never block.
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = open("/dev/tty", kFlags);
  if (fd < 0) {
    const char* name = ttyname(STDIN_FILENO);
    if (name != nullptr) fd = open(name, kFlags);
  }
  if (fd < 0) return make_terminal_device(STDIN_FILENO, false, input_fd, process);
  return make_terminal_device(fd, true, input_fd, process);
}

std::unique_ptr<Terminal> make_terminal(ansi::TerminalDevice& device) {
  // The Esc delay is the user's, as for curses programs.
  return std::make_unique<ansi::AnsiTerminal>(device, load_capabilities(device.type_name()),
                                              ansi::build_glyph_table(device.codeset()), terminfo_parameters,
                                              ansi::esc_delay_setting(std::getenv("ESCDELAY")));
}

}  // namespace veldrask::host::posix
