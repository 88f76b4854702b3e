// The program started in a session of its own from a shell in a terminal
// (`setsid -w veldrask > log`): standard input is a terminal, but not its
// controlling one, and /dev/tty cannot be opened. Keys are read from that
// terminal in raw mode all the same, so Enter ends the line. tmux is the
// terminal here, its pane's shell the user's.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/palettes.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = VELDRASK_BINARY;

// Runs tmux with `args` on a server of its own (a private socket, no
// configuration) and returns what it wrote to standard output.
std::string tmux(const std::string& server, std::vector<std::string> args) {
  std::vector<std::string> argv = {"tmux", "-L", server, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // The pane's shell is a plain one, and no tmux the tests run in is
    // taken for this one's parent.
    setenv("SHELL", "/bin/sh", 1);
    unsetenv("TMUX");
    std::vector<char*> c_args;
    for (std::string& arg : argv) c_args.push_back(arg.data());
    c_args.push_back(nullptr);
    execvp("tmux", c_args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return text;
}

bool have_tmux() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// Polls `condition` every 20 ms for up to `limit`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    poll(nullptr, 0, 20);
  }
  return true;
}

TEST(SessionOfItsOwn, KeysComeFromStandardInputInRawMode) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  const std::string server = "veldrask-setsid-" + std::to_string(getpid());
  // The shell records its terminal's modes around the run and its exit
  // status, then stays, so that the pane does not close.
  const std::string script = "cd '" + dir.path() + "' && stty -g > before && setsid -w '" + kProgram +
                             "' > log; echo $? > status; stty -g > after; exec sleep 600";
  tmux(server, {"new-session", "-d", "-s", "run", "-x", "80", "-y", "25", "-e", "TERM=xterm-256color", script});
  struct KillServer {
    std::string server;
    ~KillServer() { tmux(server, {"kill-server"}); }
  } kill_server{server};

  auto log = [&] { return dir.exists("log") ? dir.read("log") : std::string(); };
  ASSERT_TRUE(eventually([&] { return log().find("(without extention)? ") != std::string::npos; })) << log();
  tmux(server, {"send-keys", "-t", "run", "sunset", "Enter"});
  // The line is accepted: the report lines follow, then the final key wait
  // reads its key from the terminal.
  ASSERT_TRUE(eventually([&] { return log().find("Press any key to exit...") != std::string::npos; })) << log();
  EXPECT_NE(log().find("? sunset\r\n\r\n Done, Saved as SUNSET.BPA\r\n"), std::string::npos) << log();
  // The pane shows the echo of the typed name, nothing of the prompt.
  EXPECT_EQ(tmux(server, {"capture-pane", "-p", "-t", "run", "-E", "0"}), "sunset\n");
  tmux(server, {"send-keys", "-t", "run", "x"});
  ASSERT_TRUE(eventually([&] { return dir.exists("after") && !dir.read("after").empty(); }));
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes());
  EXPECT_EQ(dir.read("after"), dir.read("before"));
}

}  // namespace
}  // namespace veldrask
