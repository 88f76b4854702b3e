// The POSIX host set up for a run.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <exception>
#include <memory>

#include "host/platform.h"
#include "host/posix/posix_file_system.h"
#include "host/posix/posix_process.h"
#include "host/posix/posix_streams.h"
#include "host/posix/posix_terminal_device.h"
#include "host/posix/signals.h"

namespace veldrask::host {

namespace {

// A standard descriptor the program was started without is opened on the
// null device, so that no descriptor the program opens itself (the signal
// pipe, a palette file) takes its number: a closed standard input then reads
// as an empty one, a closed standard output discards what is written to it.
void open_missing_standard_descriptors() {
  // One poll tells which of the three are closed: those it calls invalid.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool polled = poll(standard, 3, 0) >= 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    const bool closed = polled ? (standard[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    if (!closed) continue;
    // The lowest free number is this one, the lower ones being open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

class PosixPlatform final : public Platform {
 public:
  // On the terminal raw mode turns Ctrl-C into a key; SIGINT still comes
  // from a redirected standard input's shell, or sent by another process.
  // The signals are held back until the run first reaches something that
  // can wait: at once where the streams can (a terminal, a pipe, a device),
  // else at the first wait (a stalled standard error) or, in a run that
  // never waits, not at all: one that came is acted on at the end. Throws
  // when no descriptor is left even for the signal pipe, in a run that may
  // need it.
  explicit PosixPlatform(const posix::StreamKinds& kinds)
      : signals_(true, kinds.never_wait() ? posix::SignalPipe::Start::kAtFirstWatch : posix::SignalPipe::Start::kNow),
        process_(signals_),
        streams_(process_, kinds),
        file_system_(posix::make_file_system()),
        device_(posix::open_terminal_device(process_, !kinds.stdin_redirected, !kinds.stdout_redirected)) {
    if (!device_) return;
    // The locale's character set decides how the screen's glyphs are sent.
    std::setlocale(LC_CTYPE, "");
    terminal_ = posix::make_terminal(*device_);
  }

  Streams& streams() override { return streams_; }
  FileSystem& file_system() override { return *file_system_; }
  Terminal* terminal() override { return terminal_.get(); }
  Process& process() override { return process_; }

 private:
  posix::SignalPipe signals_;
  posix::PosixProcess process_;
  posix::PosixStreams streams_;
  std::unique_ptr<FileSystem> file_system_;
  std::unique_ptr<ansi::TerminalDevice> device_;
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace

ShellConventions shell_conventions() { return ShellConventions::kPosix; }

std::unique_ptr<Platform> start_platform() {
  open_missing_standard_descriptors();
  try {
    return std::make_unique<PosixPlatform>(posix::ask_stream_kinds());
  } catch (const std::exception&) {
    // No descriptors left even for the signal pipe.
    return nullptr;
  }
}

}  // namespace veldrask::host
