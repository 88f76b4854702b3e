// The built program waiting for input that is slow to come, that is not
// there at all, or whose terminal hangs up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/dialogue.h"
#include "support/palettes.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = VELDRASK_BINARY;

// A child in a process group of its own (it called setsid), ended and reaped
// however the test leaves.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits up to `limit` for the child to end. Returns the exit status, 128 + n
  // for signal n, or -1 when it is still running.
  int wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      poll(nullptr, 0, 10);
    }
    return -1;
  }

 private:
  pid_t pid_;
};

// Standard input a pipe that stays empty for a while, standard output the
// terminal: the screen is up to date while the program waits for the bytes.
TEST(Waits, ScreenIsShownWhileARedirectedInputIsAwaited) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  const std::string fifo = dir.file("input");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing (and reading, so that opening does not block).
  const int feed = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  testing::PtyOptions options;
  options.cwd = dir.path();
  options.stdin_path = fifo;
  testing::PtySession session({kProgram}, options);
  ASSERT_TRUE(session.wait_for_text(3, " JASC palette filename (without extention)?"));
  EXPECT_EQ(session.screen().row_text(1), std::string(35, ' ') + "VELDRASK");
  ASSERT_EQ(write(feed, "sunset\r", 7), 7);
  ASSERT_TRUE(session.wait_for_text(8, testing::kExitRow));
  EXPECT_EQ(session.screen().row_text(5), testing::done_row("SUNSET.BPA"));
  EXPECT_FALSE(session.exited());
  ASSERT_EQ(write(feed, "k", 1), 1);
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(dir.read("SUNSET.BPA").size(), 770u);
  close(feed);
}

// Started with standard input closed: it reads as an empty input, so the
// name never ends.
TEST(Waits, ClosedStandardInputRunsOut) {
  testing::TempDir dir;
  int out_pipe[2];
  ASSERT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    dup2(out_pipe[1], STDOUT_FILENO);
    close(STDIN_FILENO);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Child child(pid);
  close(out_pipe[1]);
  std::string output;
  const auto deadline = Clock::now() + 5s;
  char buffer[4096];
  while (Clock::now() < deadline) {
    pollfd fd{out_pipe[0], POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  EXPECT_EQ(child.wait(1s), 62);
  const std::string tail = "? \r\nInput past end of file in module JASC     at address 0F3A:00B1\r\n";
  ASSERT_GE(output.size(), tail.size()) << output;
  EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
}

// The terminal hangs up while the name is typed, and the program is not the
// one its hang-up signal goes to (a shell that ignores it started it): the
// run still ends, as that signal would end it, instead of waiting on.
TEST(Waits, HungUpTerminalEndsTheRun) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGHUP, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, fd);
      close(slave);
      setenv("TERM", "xterm-256color", 1);
      execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    int status = 0;
    if (program < 0 || waitpid(program, &status, 0) != program) _exit(126);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  Child child(leader);
  close(slave);
  // The prompt is up and the typed bytes are echoed: the line editor waits.
  std::string output;
  char buffer[4096];
  bool sent = false;
  const auto deadline = Clock::now() + 5s;
  while (Clock::now() < deadline && output.find("abc") == std::string::npos) {
    if (!sent && output.find("extention)?") != std::string::npos) {
      ASSERT_EQ(write(master, "abc", 3), 3);
      sent = true;
    }
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  ASSERT_NE(output.find("abc"), std::string::npos);
  EXPECT_EQ(child.wait(5s), 128 + SIGHUP);
}

}  // namespace
}  // namespace veldrask
