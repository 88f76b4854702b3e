// The program's entry point: the real host wired to the services, the run,
// and the process's exit status.
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <memory>
#include <string>

#include "host/file_system.h"
#include "host/posix_streams.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "main/main_flow.h"
#include "termination/termination.h"

int main() {
  using namespace veldrask;
  // SIGINT can only arrive while standard input is not the terminal: on the
  // terminal, raw mode turns Ctrl-C into a key.
  std::unique_ptr<host::SignalPipe> signal_pipe;
  try {
    signal_pipe = std::make_unique<host::SignalPipe>(isatty(STDIN_FILENO) == 0);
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
  runtime.console.set_signal_hook(on_signal);

  const termination::ProgramExit exit =
      termination::run_program(runtime.termination, [&runtime] { main_flow(runtime); });
  streams.flush_stdout();
  if (exit.signal != 0) host::SignalPipe::die_by(exit.signal);
  return exit.code;
}
