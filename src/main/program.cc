// The program's entry point: the real host wired to the services, the run,
// and the process's exit status.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "host/file_system.h"
#include "host/posix_streams.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "main/command_line.h"
#include "main/main_flow.h"
#include "termination/termination.h"

namespace {

// A standard descriptor the program was started without is opened on the
// null device, so that no descriptor the program opens itself (the signal
// pipe, a palette file) takes its number: a closed standard input then reads
// as an empty one, a closed standard output discards what is written to it.
void open_missing_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, the lower ones being open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veldrask;
  if (const CommandLine command = read_command_line(argc, argv); command.action == CommandLine::Action::kPrint) {
    std::fwrite(command.text.data(), 1, command.text.size(), stdout);
    return 0;
  }
  open_missing_standard_descriptors();
  // On the terminal raw mode turns Ctrl-C into a key; SIGINT still comes
  // from a redirected standard input's shell, or sent by another process.
  std::unique_ptr<host::SignalPipe> signal_pipe;
  try {
    signal_pipe = std::make_unique<host::SignalPipe>(true);
  } catch (const std::exception&) {
    // No descriptors left even for the signal pipe: nothing has been changed
    // yet, so the start-up error is all there is to do.
    const std::string report = "\r\n" + std::string(termination::message_text(0x9801)) + "\r\n";
    [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, report.data(), report.size());
    return termination::kExitStartupFailure;
  }
  host::SignalPipe& signals = *signal_pipe;
  host::PosixStreams streams(signals.fd());
  const std::unique_ptr<host::FileSystem> fs = host::make_posix_file_system();

  const std::unique_ptr<host::Terminal> terminal = host::open_terminal(signals.fd());
  // The locale's character set decides how the screen's glyphs are sent.
  if (terminal) std::setlocale(LC_CTYPE, "");
  Runtime runtime(streams, *fs, terminal.get());
  if (terminal && terminal->saved_modes() != nullptr) {
    // What a crash handler puts back once the console has taken the terminal
    // over: the console's own restore bytes, then the modes found at start.
    signals.set_crash_restore(terminal->output_fd(), *terminal->saved_modes(),
                              runtime.console.terminal_restore_bytes());
  }
  runtime.console.set_input_end_handler([&runtime, &streams] {
    if (streams.stdin_redirected()) {
      // The redirected input ran out during the final key wait.
      runtime.termination.end_after_input_ran_out();
    }
    // The terminal hung up without a SIGHUP reaching the program: the same
    // ending as that signal, never a success.
    runtime.termination.end_by_signal(SIGHUP);
  });
  auto on_signal = [&] {
    for (int signal_number : signals.take_pending()) {
      switch (signal_number) {
        case SIGTERM:
        case SIGHUP:
        case SIGQUIT:
        case SIGINT:
          runtime.termination.end_by_signal(signal_number);
        case SIGWINCH:
          runtime.console.handle_resize();
          break;
        case SIGTSTP:
          // Stop with the terminal as the user had it; SIGCONT takes it over again.
          runtime.console.restore();
          raise(SIGSTOP);
          break;
        case SIGCONT:
          runtime.console.resume();
          break;
        default:
          break;
      }
    }
  };
  streams.set_signal_hook(on_signal);
  streams.set_wait_hook([&runtime] { runtime.console.present(); });
  runtime.console.set_signal_hook(on_signal);

  const termination::ProgramExit exit =
      termination::run_program(runtime.termination, [&runtime] { main_flow(runtime); });
  streams.flush_stdout();
  if (exit.signal != 0) host::SignalPipe::die_by(exit.signal);
  return exit.code;
}
