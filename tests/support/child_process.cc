/*
 * Forks to run the call, then polls for the child's end until the deadline and turns the outcome
 * into one number.
 */
#include "support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace veldrask::testing {

int run_in_child(const std::function<int()>& body, std::chrono::milliseconds limit) {
  // Output still buffered here would otherwise exist in both processes and could appear twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) _exit(body());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    poll(nullptr, 0, 5);
  }
  kill(pid, SIGKILL);
  // Collects the killed child so that no zombie stays.
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace veldrask::testing
