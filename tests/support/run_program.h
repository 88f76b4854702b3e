// Runs the built program as a child process with standard input and output
// connected to pipes (no terminal), in a given folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace veldrask::testing {

struct BatchResult {
  std::string output;  // everything written to standard output
  int exit_code = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;      // the signal that ended it, or 0
};

// The command that runs the program under test: the blank-separated words of
// the environment variable VELDRASK_PROGRAM when it is set and not empty
// (such as a wrapper that runs the Windows build under Wine, and that build;
// the words are used as they are, so paths in them should be absolute),
// else `built` alone.
std::vector<std::string> program_command(const std::string& built);

// Appends what `fd` gives to `into` until its end, killing `pid` once
// `seconds` have passed; then reaps `pid` and gives its wait status.
int collect_until_exit(pid_t pid, int fd, int seconds, std::string& into);

// Starts `command` (a program, found on PATH when it names no folder, and its
// first arguments) with the arguments `args` in `folder`, with `input` on
// standard input (then closed), and collects its standard output until it
// ends. Gives up after `seconds`, killing the child.
BatchResult run_batch(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                      int seconds = 20, const std::vector<std::string>& args = {});
inline BatchResult run_batch(const std::string& program, const std::string& folder, const std::string& input,
                             int seconds = 20, const std::vector<std::string>& args = {}) {
  return run_batch(std::vector<std::string>{program}, folder, input, seconds, args);
}

}  // namespace veldrask::testing
