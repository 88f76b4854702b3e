// Standard output that cannot be written (a full device): the exit status
// still tells what became of the palette, and standard error says once that
// the output was lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/palettes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

// As the batch cases: the program VELDRASK_PROGRAM names, when it is set.
const std::vector<std::string> kProgram = testing::program_command(VELDRASK_BINARY);

struct LostRun {
  int exit_code = -1;  // -1: ended by a signal, or not within the deadline
  std::string errors;  // what it wrote to standard error
};

// Runs the program in `folder` with `input` on standard input (a file), its
// standard output on /dev/full, its standard error collected.
LostRun run_with_full_output(const std::string& folder, const std::string& input) {
  LostRun run;
  testing::TempDir scratch;
  scratch.write("input", input);
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) return run;
  std::vector<char*> argv;
  for (const std::string& word : kProgram) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string input_path = scratch.file("input");
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    setsid();
    const int in = open(input_path.c_str(), O_RDONLY);
    const int out = open("/dev/full", O_WRONLY);
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(error_pipe[1], STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(error_pipe[1]);
  const int status = testing::collect_until_exit(pid, error_pipe[0], 20, run.errors);
  close(error_pipe[0]);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

TEST(Batch, LostStandardOutputIsSaidOnce) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  dir.write("cnt.pal", "JASC-PAL\r\n0100\r\n16\r\n");
  const struct {
    const char* input;
    int exit_code;
  } cases[] = {
      {"sunset\r", 0},  // converted: several writes to the output fail
      {"cnt\r", 1},     // refused
      {"nothere\r", 53},
  };
  for (const auto& c : cases) {
    const LostRun run = run_with_full_output(dir.path(), c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.input;
    EXPECT_EQ(run.errors, "veldrask: standard output: No space left on device\n") << c.input;
  }
  EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes());
}

}  // namespace
}  // namespace veldrask
