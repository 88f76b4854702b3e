// The restore that an ending gave up on a terminal that takes no output
// (flow control) is written by a detached process once output resumes, and
// only to the program's shell: here a shell of the test's own runs the
// program as its foreground job and then, in one case, starts another
// program that takes the terminal's foreground before the output resumes.
// The detached writer leaves the program's working folder either way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

using namespace std::chrono_literals;
using testing::PtySession;

const std::string kProgram = VELDRASK_BINARY;

// The shell: the program as a job in a group of its own, in the foreground;
// when it has ended, the terminal back to the shell or to a second job that
// waits for ever.
int shell(bool another_job_after) {
  signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDERR_FILENO, getpid());
    execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDERR_FILENO, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {}
  if (!another_job_after) {
    tcsetpgrp(STDERR_FILENO, getpgrp());
    pause();
    return 0;
  }
  const pid_t other = fork();
  if (other == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDERR_FILENO, getpid());
    pause();
    _exit(0);
  }
  setpgid(other, other);
  tcsetpgrp(STDERR_FILENO, other);
  pause();
  return 0;
}

// The processes of session `session` but its leader and `group`'s.
std::vector<pid_t> others_in_session(pid_t session, pid_t group) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0, process_group = 0, process_session = 0;
    fields >> state >> parent >> process_group >> process_session;
    const pid_t pid = std::stoi(name);
    if (process_session == session && pid != session && process_group != group && state != 'Z') found.push_back(pid);
  }
  return found;
}

TEST(DetachedWriter, WritesTheRestoreOnlyToTheProgramsShell) {
  for (const bool another_job : {false, true}) {
    SCOPED_TRACE(another_job ? "another job holds the terminal" : "the shell has the terminal back");
    testing::TempDir dir;
    testing::PtyOptions options;
    options.cwd = dir.path();
    PtySession session([another_job] { return shell(another_job); }, options);
    ASSERT_TRUE(session.wait_for_text(3, "(without extention)?", 5s)) << session.output();
    const pid_t job = session.foreground_group();
    ASSERT_NE(job, session.pid());
    ASSERT_TRUE(session.wait_quiet(50ms));
    session.stop_output(true);
    session.send("xyz");
    // The program has taken the keys, whose echo cannot be written.
    ASSERT_TRUE(session.wait_until([&] { return session.input_queued() == 0; }, 5s));
    kill(job, SIGTERM);
    // The job is gone once the terminal's foreground has moved on.
    ASSERT_TRUE(session.wait_until([&] { return session.foreground_group() != job; }, 5s));
    std::vector<pid_t> writers;
    ASSERT_TRUE(session.wait_until(
        [&] {
          writers = others_in_session(session.pid(), session.foreground_group());
          return writers.size() == 1;
        },
        5s));
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(writers[0]) + "/cwd"), "/");
    const std::size_t shown = session.output().size();
    session.stop_output(false);
    // Ended, whether or not whoever adopted it has reaped it yet.
    EXPECT_TRUE(session.wait_until(
        [&] {
          const char state = testing::process_state(writers[0]);
          return state == '\0' || state == 'Z';
        },
        5s));
    session.wait_quiet();
    // Nothing but the writer can write to the terminal by then.
    EXPECT_EQ(session.output().size() > shown, !another_job) << session.output().substr(shown);
  }
}

}  // namespace
}  // namespace veldrask
