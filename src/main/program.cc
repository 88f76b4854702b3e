// The program's entry point: the host set up, the services wired to it, the
// run, and the process's exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/platform.h"
#include "main/command_line.h"
#include "main/main_flow.h"
#include "termination/run_events.h"
#include "termination/termination.h"

namespace {

// What the process does once the run has ended, wherever the ending was
// made: the exit status tells what became of the palette; a lost standard
// output is said once, with the terminal given back already.
[[noreturn]] void leave(veldrask::host::Platform& platform, const veldrask::termination::ProgramExit& exit) {
  platform.process().set_event_handler(nullptr);
  if (exit.waited_for_key) platform.process().ending_had_key_wait();
  veldrask::host::Streams& streams = platform.streams();
  streams.flush_stdout();
  if (const std::string failure = streams.stdout_failure(); !failure.empty()) {
    streams.write_stderr("veldrask: standard output: " + failure + "\n");
  }
  platform.process().exit(exit.code, exit.signal);
  // Process::exit never returns; the compiler cannot see that through the
  // virtual call.
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veldrask;
  // The help follows the conventions of the platform's shells.
  if (const CommandLine command = read_command_line(argc, argv, host::shell_conventions());
      command.action == CommandLine::Action::kPrint) {
    std::fwrite(command.text.data(), 1, command.text.size(), stdout);
    return 0;
  }
  const std::unique_ptr<host::Platform> platform = host::start_platform();
  if (!platform) {
    // Nothing could be set up, so nothing needs putting back: the start-up
    // error is all there is to do.
    const std::string report = termination::startup_failure_report();
    std::fwrite(report.data(), 1, report.size(), stdout);
    return termination::kExitStartupFailure;
  }
  RunServices services(platform->streams(), platform->file_system(), platform->terminal());
  termination::RunEvents events(services.termination, services.console, platform->process());
  platform->process().set_event_handler(&events);

  host::Platform& host = *platform;
  services.termination.leave_by([&host](const termination::ProgramExit& exit) { leave(host, exit); });
  leave(host, termination::run_program(services.termination, [&services] { main_flow(services); }));
}
