/*
 * Runs a child program on two pipes: its whole input goes in first, then its output is gathered
 * under a time limit. The word list from program_command has the form that run_batch takes as its
 * command. run_batch forks, feeds the input and closes that pipe, then hands the output pipe to
 * collect_until_exit, whose wait status it splits into an exit code or a signal.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace veldrask::testing {

// Splitting is on blanks alone, with no quoting: "wine app.exe" gives two words. A value of
// nothing but blanks counts as unset.
std::vector<std::string> program_command(const std::string& built) {
  const char* chosen = std::getenv("VELDRASK_PROGRAM");
  std::vector<std::string> words;
  std::istringstream text(chosen != nullptr ? chosen : "");
  for (std::string word; text >> word;) words.push_back(word);
  if (words.empty()) words.push_back(built);
  return words;
}

int collect_until_exit(pid_t pid, int fd, int seconds, std::string& into) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd ready{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the deadline decides, so a
    // stray signal does not cut the collection short.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    into.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

BatchResult run_batch(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                      int seconds, const std::vector<std::string>& args) {
  // These pointers borrow from `command` and `args`, which must stay unchanged until the exec; the
  // null entry ends the list for execvp.
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec drops the child's spare pipe ends, while the dup2 copies stay open. A child that
  // kept in_pipe[1] would not see its input end.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // A new session: the child has no controlling terminal, as in CI.
    setsid();
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's copy of out_pipe[1] still open, the read loop would not reach the end of the
  // output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The input is small; write it all, then close so the child sees its end.
  // A child that ends without reading it (--help) may be gone already: the
  // write then fails with EPIPE instead of SIGPIPE ending this process.
  struct sigaction ignore_pipe {};
  struct sigaction old_pipe {};
  ignore_pipe.sa_handler = SIG_IGN;
  // Set after the fork, because an ignored signal stays ignored across exec and the child would
  // inherit that.
  sigaction(SIGPIPE, &ignore_pipe, &old_pipe);
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &old_pipe, nullptr);
  close(in_pipe[1]);

  BatchResult result;
  const int status = collect_until_exit(pid, out_pipe[0], seconds, result.output);
  close(out_pipe[0]);
  // A child killed at the deadline has signal 9 here and keeps the exit code -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace veldrask::testing
