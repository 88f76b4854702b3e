// The program's entry point: the real host wired to the services, the run,
// and the process's exit status.
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <memory>

#include "host/file_system.h"
#include "host/posix_streams.h"
#include "host/signals.h"
#include "main/main_flow.h"
#include "termination/termination.h"

int main() {
  using namespace veldrask;
  std::setlocale(LC_ALL, "");

  // SIGINT can only arrive while standard input is not the terminal: on the
  // terminal, raw mode turns Ctrl-C into a key.
  host::SignalPipe signals(isatty(STDIN_FILENO) == 0);
  host::PosixStreams streams(signals.fd());
  const std::unique_ptr<host::FileSystem> fs = host::make_posix_file_system();

  Runtime runtime(streams, *fs, nullptr);
  runtime.console.set_input_end_handler([&runtime] { runtime.termination.end_after_input_ran_out(); });
  auto on_signal = [&] {
    for (int signal_number : signals.take_pending()) {
      switch (signal_number) {
        case SIGTERM:
        case SIGHUP:
        case SIGQUIT:
        case SIGINT:
          runtime.termination.end_by_signal(signal_number);
        default:
          break;
      }
    }
  };
  streams.set_signal_hook(on_signal);

  const termination::ProgramExit exit =
      termination::run_program(runtime.termination, [&runtime] { main_flow(runtime); });
  if (exit.signal != 0) host::SignalPipe::die_by(exit.signal);
  return exit.code;
}
