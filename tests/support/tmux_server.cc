/*
 * Drives a private tmux server by running the tmux client once per request and collecting what it
 * prints. The constructor starts the session, then asks for the server's process id and the pane's
 * terminal; the later calls address the server by its socket and the pane by its session name.
 * Failures are reported to the running test rather than thrown. The destructor asks the server to
 * quit and waits for its process to go before the members, the folder among them, are destroyed.
 */
#include "support/tmux_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace veldrask::testing {
namespace {

// Runs `argv` with its standard output read into `out`; gives the exit
// status, or -1 when it could not be run. The child's tmux finds no outer
// tmux to attach to, and starts panes with a plain shell.
int run_collecting(std::vector<std::string> argv, std::string& out) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    // These pipes are not close-on-exec, so the child closes both original ends by hand once
    // standard output is in place.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDERR_FILENO);
    }
    setenv("SHELL", "/bin/sh", 1);
    unsetenv("TMUX");
    std::vector<char*> c_args;
    for (std::string& arg : argv) c_args.push_back(arg.data());
    c_args.push_back(nullptr);
    execvp(c_args[0], c_args.data());
    _exit(127);
  }
  // The read loop ends when the last write end is closed, so the parent must give up its own
  // first.
  close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  close(pipe_fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that is gone, or a zombie nobody has reaped yet.
bool process_gone(pid_t pid) {
  // Signal 0 delivers nothing and just tests whether the process can be signalled.
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The name in parentheses may itself hold blanks or parentheses, so the state is looked up after
  // the last one: "412 (tmux: server) Z 1" matches ") Z".
  const std::size_t end_of_name = line.rfind(')');
  return end_of_name != std::string::npos && line.compare(end_of_name, 3, ") Z") == 0;
}

}  // namespace

TmuxServer::TmuxServer(const std::string& name, int columns, int rows, const std::string& command,
                       const std::vector<std::string>& env)
    : socket_(folder_.file("socket")), session_(name) {
  std::vector<std::string> args = {"new-session",       "-d", "-s", name, "-x", std::to_string(columns), "-y",
                                   std::to_string(rows)};
  for (const std::string& variable : env) {
    args.push_back("-e");
    args.push_back(variable);
  }
  args.push_back(command);
  std::string ignored;
  // The socket and configuration options belong to tmux itself and must precede the new-session
  // command.
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (run_collecting(argv, ignored) != 0) {
    ADD_FAILURE() << "tmux new-session failed for: " << command;
    return;
  }
  std::istringstream facts(run({"display-message", "-p", "-t", session_, "#{pid} #{pane_tty}"}));
  pid_t pid = -1;
  facts >> pid >> pane_tty_;
  if (pid <= 0 || pane_tty_.empty()) {
    ADD_FAILURE() << "tmux did not tell its server's process and the pane's terminal";
    return;
  }
  // Set last, so that started() stays false after either failure above.
  server_pid_ = pid;
}

TmuxServer::~TmuxServer() {
  std::string ignored;
  run_collecting({"tmux", "-S", socket_, "kill-server"}, ignored);
  // kill-server returns before the server has ended; the folder, socket
  // included, goes only once it has.
  if (server_pid_ > 0 && !eventually([this] { return process_gone(server_pid_); })) {
    kill(server_pid_, SIGKILL);
    ADD_FAILURE() << "the tmux server " << server_pid_ << " was still running after kill-server";
  }
}

bool TmuxServer::available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// `args` must not be empty, since the failure message reads its first word. On failure the output
// gathered so far is still returned.
std::string TmuxServer::run(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (run_collecting(argv, out) != 0) ADD_FAILURE() << "tmux " << args.front() << " failed";
  return out;
}

std::string TmuxServer::capture(bool escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", session_};
  if (escapes) args.push_back("-e");
  return run(args);
}

void TmuxServer::send_keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", session_};
  args.insert(args.end(), keys.begin(), keys.end());
  run(args);
}

bool TmuxServer::pane_echoes() const {
  const int fd = open(pane_tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  // A terminal that cannot be opened or queried counts as echoing, so a caller waiting for the
  // echo to go off does not take a failure for readiness.
  if (fd < 0) return true;
  termios modes{};
  const bool echoes = tcgetattr(fd, &modes) != 0 || (modes.c_lflag & ECHO) != 0;
  close(fd);
  return echoes;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so it gets at least one try even with a limit of
  // zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // With no descriptors to watch, poll is a plain 20 ms sleep.
    poll(nullptr, 0, 20);
  }
  return true;
}

}  // namespace veldrask::testing
