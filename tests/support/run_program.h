// Runs the built program as a child process with standard input and output
// connected to pipes (no terminal), in a given folder.
#pragma once

#include <string>
#include <vector>

namespace veldrask::testing {

struct BatchResult {
  std::string output;    // everything written to standard output
  int exit_code = -1;    // the exit status, or -1 when a signal ended it
  int signal = 0;        // the signal that ended it, or 0
};

// Starts `program` with the arguments `args` in `folder`, with `input` on
// standard input (then closed), and collects its standard output until it
// ends. Gives up after `seconds`, killing the child.
BatchResult run_batch(const std::string& program, const std::string& folder, const std::string& input, int seconds = 20,
                      const std::vector<std::string>& args = {});

}  // namespace veldrask::testing
