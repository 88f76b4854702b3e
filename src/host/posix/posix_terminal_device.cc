#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "host/terminal.h"

namespace veldrask::host {

namespace {

class PosixTerminal : public Terminal {
 public:
  PosixTerminal(int output_fd, bool owns_output, int input_fd, int signal_fd)
      : output_fd_(output_fd), owns_output_(owns_output), input_fd_(input_fd), signal_fd_(signal_fd) {
    termios modes{};
    const int fd = input_fd_ >= 0 ? input_fd_ : output_fd_;
    if (tcgetattr(fd, &modes) == 0 && modes.c_cc[VERASE] != _POSIX_VDISABLE && modes.c_cc[VERASE] != 0) {
      erase_ = modes.c_cc[VERASE];
    }
  }

  ~PosixTerminal() override {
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

  int output_fd() const override { return output_fd_; }

  void write(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t done = ::write(output_fd_, data, left);
      if (done < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd fd{output_fd_, POLLOUT, 0};
          poll(&fd, 1, 100);
          continue;
        }
        return;  // a terminal that hung up shows nothing any more
      }
      data += done;
      left -= static_cast<std::size_t>(done);
    }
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

  WaitResult wait_for_input(int timeout_ms) override {
    // After a hang-up the input is readable for ever without a byte.
    if (input_fd_ >= 0 && hung_up_) return WaitResult::kClosed;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      pollfd fds[2];
      int count = 0;
      int input_index = -1;
      int signal_index = -1;
      if (signal_fd_ >= 0) {
        signal_index = count;
        fds[count++] = pollfd{signal_fd_, POLLIN, 0};
      }
      if (input_fd_ >= 0) {
        input_index = count;
        fds[count++] = pollfd{input_fd_, POLLIN, 0};
      }
      if (count == 0 && timeout_ms < 0) return WaitResult::kClosed;
      int wait = timeout_ms;
      if (timeout_ms >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        wait = left > 0 ? static_cast<int>(left) : 0;
      }
      const int ready = poll(fds, static_cast<nfds_t>(count), wait);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return WaitResult::kClosed;
      }
      if (ready == 0) return WaitResult::kTimeout;
      if (signal_index >= 0 && (fds[signal_index].revents & POLLIN) != 0) return WaitResult::kSignal;
      if (input_index >= 0) {
        const short events = fds[input_index].revents;
        if ((events & POLLIN) != 0) return WaitResult::kInput;
        if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) return WaitResult::kClosed;
      }
    }
  }

  void take_over() override {
    if (input_fd_ < 0) return;
    if (!saved_) {
      if (tcgetattr(input_fd_, &saved_modes_) != 0) return;
      saved_ = true;
    }
    termios raw = saved_modes_;
    // Keys byte by byte, unechoed; Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q and Enter
    // arrive as the bytes they are. Output processing stays as it was.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(input_fd_, TCSADRAIN, &raw) == 0) raw_ = true;
  }

  void give_back() override {
    if (!saved_ || !raw_) return;
    tcsetattr(input_fd_, TCSADRAIN, &saved_modes_);
    raw_ = false;
  }

  const termios* saved_modes() const override { return saved_ ? &saved_modes_ : nullptr; }
  int modes_fd() const override { return saved_ ? input_fd_ : -1; }
  std::uint8_t erase_byte() const override { return erase_; }

 private:
  int output_fd_;
  bool owns_output_;
  int input_fd_;
  int signal_fd_;
  std::uint8_t erase_ = 127;
  termios saved_modes_{};
  bool saved_ = false;
  bool raw_ = false;
  bool hung_up_ = false;   // the input side hung up: nothing will come
};

}  // namespace

std::unique_ptr<Terminal> make_posix_terminal(int output_fd, bool owns_output, int input_fd, int signal_fd) {
  return std::make_unique<PosixTerminal>(output_fd, owns_output, input_fd, signal_fd);
}

std::unique_ptr<Terminal> open_terminal(int signal_fd) {
  const bool input_is_terminal = isatty(STDIN_FILENO) != 0;
  const int input_fd = input_is_terminal ? STDIN_FILENO : -1;
  if (isatty(STDOUT_FILENO) != 0) return make_posix_terminal(STDOUT_FILENO, false, input_fd, signal_fd);
  if (!input_is_terminal) return nullptr;
  // Standard output goes elsewhere: the screen is drawn on the controlling
  // terminal. Without one (ENXIO) the screen is kept in memory only.
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return make_posix_terminal(fd, true, input_fd, signal_fd);
}

}  // namespace veldrask::host
