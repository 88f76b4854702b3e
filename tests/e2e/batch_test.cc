// The built program with standard input and output redirected to pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/dialogue.h"
#include "support/palettes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tmux_server.h"

namespace veldrask {
namespace {

using namespace std::chrono_literals;
using testing::BatchResult;
using testing::run_batch;

// The batch cases run the program that VELDRASK_PROGRAM names, when it is
// set (the Windows build under Wine, in CI), else the one of this build. The
// cases that set the process up themselves (descriptor and file size
// limits, signals) always run the program of this build.
const std::vector<std::string> kProgram = testing::program_command(VELDRASK_BINARY);
const std::string kBinary = VELDRASK_BINARY;

const std::string kDialogue = testing::batch_dialogue("sunset", "SUNSET.BPA");

TEST(Batch, ConvertsWithBothStreamsRedirected) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  // A line feed accepts the line until a carriage return has come (echo
  // sunset | veldrask); byte 253 does nothing, as the key with that code.
  for (const std::string input : {"sunset\r\n", "sunset\r", "sunset\rkey", "sunset\n", "sun\xfdset\r"}) {
    const BatchResult result = run_batch(kProgram, dir.path(), input);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, kDialogue);
    EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes());
    std::filesystem::remove(dir.file("SUNSET.BPA"));
  }
}

TEST(Batch, ExitCodesOfTheOtherEndings) {
  testing::TempDir dir;
  dir.write("lf.pal", testing::sample_palette_text("\n"));
  dir.write("sun.pal", testing::sample_palette_text("\n"));
  dir.write("bom.pal", "\xEF\xBB\xBF" + testing::sample_palette_text());
  dir.write("ver.pal", "JASC-PAL\r\n0200\r\n256\r\n");
  dir.write("cnt.pal", "JASC-PAL\r\n0100\r\n16\r\n");
  std::string cntlf = "JASC-PAL\n0100\n16\n";
  for (int k = 0; k < 16; ++k) cntlf += "1 2 3\n";
  dir.write("cntlf.pal", cntlf);
  // A file that holds a carriage return is read as stored, its lone line
  // feeds included: a header with both line ends, CR LF lines above LF ones.
  std::string mixed = testing::sample_palette_text();
  mixed.erase(mixed.find('\r'), 1);
  dir.write("mixed.pal", mixed);
  std::string crlflf = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int k = 0; k < 256; ++k) crlflf += "1 2 3\n";  // all one entry
  dir.write("crlflf.pal", crlflf);
  std::string big = testing::sample_palette_text();
  big.replace(big.find("\r\n5 35 250\r\n") + 2, 8, "5 35 300");
  dir.write("big.pal", big);
  std::filesystem::create_directory(dir.file("pals"));
  dir.write("pals/ramp.pal", testing::sample_palette_text());
  std::filesystem::create_directory(dir.file("con"));
  dir.write("con/ramp.pal", testing::sample_palette_text());
  const std::string converted = "\r\n Press any key to exit...\r\n";
  struct Case {
    std::string input;
    int exit_code;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"lf\r", 0, converted},
      {"bom\r", 0, converted},
      {"sun\nset\r", 0, converted},  // the line feed accepts "sun"
      {"ver\r", 1, "ver\r\nERROR! Incorrect version.\r\n"},
      {"cnt\r", 1, "cnt\r\nERROR! Incorrect number of colors.\r\n"},
      {"cntlf\n", 1, "cntlf\r\nERROR! Incorrect number of colors.\r\n"},
      {"mixed\r", 1, "mixed\r\nERROR! Not a Jasc palette.\r\n"},
      {"crlflf\r", 62, "\r\nInput past end of file in module JASC     at address 0F3A:00C2\r\n"},
      // After a carriage return, a line feed does nothing.
      {"a,b\r\nsunset\n", 62, "? \r\nInput past end of file in module JASC     at address 0F3A:00B1\r\n"},
      {"nothere\r", 53, "nothere\r\n\r\nFile not found in module JASC     at address 0F3A:00C2\r\n"},
      {"ninechars\r", 64, "\r\nBad file name in module JASC     at address 0F3A:00C2\r\n"},
      {"big\r", 5, "\r\nIllegal function call in module JASC     at address 0F3A:00C2\r\n"},
      {"sunset", 62, "? \r\nInput past end of file in module JASC     at address 0F3A:00B1\r\n"},
      {"a,b\r\x03", 130, "a,b\r\n\r\nRedo from start\r\n JASC palette filename (without extention)? *Break*"},
      // Odd names read alike on every host: an empty part (a doubled
      // separator) is no folder; a part with a dot at its end is the part
      // without it; a network name is never reached.
      {"pals\\ramp\r", 0, converted},
      {"pals/ramp\r", 0, converted},
      {"pals.\\ramp\r", 0, converted},
      {"PALS.\\ramp\r", 0, converted},
      // Only a name's last part can be a device: con is a folder.
      {"con\\ramp\r", 0, converted},
      {"pals\\\\ramp\r", 76, "\r\nPath not found in module JASC     at address 0F3A:00C2\r\n"},
      {"pals//ramp\r", 76, "\r\nPath not found in module JASC     at address 0F3A:00C2\r\n"},
      {".\\\\pals\\ramp\r", 76, "\r\nPath not found in module JASC     at address 0F3A:00C2\r\n"},
      {"\\\\ramp\r", 76, "\r\nPath not found in module JASC     at address 0F3A:00C2\r\n"},
      {"\\\\srv\\shr\\x\r", 76, "\r\nPath not found in module JASC     at address 0F3A:00C2\r\n"},
  };
  for (const Case& c : cases) {
    const BatchResult result = run_batch(kProgram, dir.path(), c.input);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.input;
    ASSERT_GE(result.output.size(), c.tail.size()) << c.input;
    EXPECT_EQ(result.output.substr(result.output.size() - c.tail.size()), c.tail) << c.input;
  }
  EXPECT_FALSE(dir.exists("BIG.BPA"));
  for (const char* converted_name : {"LF.BPA", "BOM.BPA", "SUN.BPA"}) {
    EXPECT_EQ(dir.read(converted_name), testing::sample_palette_bytes()) << converted_name;
  }
  EXPECT_FALSE(dir.exists("CNTLF.BPA"));
  EXPECT_FALSE(dir.exists("MIXED.BPA"));
  EXPECT_FALSE(dir.exists("CRLFLF.BPA"));
  EXPECT_EQ(dir.read("pals/RAMP.BPA"), testing::sample_palette_bytes());
  EXPECT_EQ(dir.read("con/RAMP.BPA"), testing::sample_palette_bytes());
  EXPECT_FALSE(dir.exists("RAMP.BPA"));
}

// A symbolic link at NAME.BPA is written through, on every host: its target
// in another folder gets the bytes, and the link stays a link.
TEST(Batch, ALinkAtTheOutputNameIsWrittenThrough) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  std::filesystem::create_directory(dir.file("real"));
  dir.write("real/target.bpa", std::string(3000, 'o'));
  std::filesystem::create_symlink("real/target.bpa", dir.file("SUNSET.BPA"));
  const BatchResult result = run_batch(kProgram, dir.path(), "sunset\r");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("SUNSET.BPA")));
  EXPECT_EQ(dir.read("real/target.bpa"), testing::sample_palette_bytes());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"SUNSET.BPA", "real", "sunset.pal"}));
}

// A "\\" inside the current folder's own name is no separator: in a folder
// "a\\b" beside a folder "a" holding "b", the run reads and writes in "a\\b"
// and never touches "a/b". Typed names are still cut at "\\": "..\\x" is
// beside "a\\b". (POSIX alone: Windows has no such folder names.)
TEST(Batch, ABackslashInTheCurrentFolderIsNoSeparator) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.file("a/b"));
  std::filesystem::create_directory(dir.file("a\\b"));
  dir.write("a\\b/sunset.pal", testing::sample_palette_text());
  dir.write("a/b/sunset.pal", "JASC-PAL\r\n0100\r\n16\r\n");
  dir.write("x.pal", testing::sample_palette_text());
  const std::string here = dir.file("a\\b");
  BatchResult result = run_batch(kBinary, here, "sunset\r");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(dir.read("a\\b/SUNSET.BPA"), testing::sample_palette_bytes());
  result = run_batch(kBinary, here, "..\\x\r");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(dir.read("X.BPA"), testing::sample_palette_bytes());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"X.BPA", "a", "a\\b", "x.pal"}));
  std::vector<std::string> in_a_b;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("a/b"))) {
    in_a_b.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(in_a_b, std::vector<std::string>{"sunset.pal"});

  // Below it, ".." takes the whole folder "a\b" away, never half of it.
  std::filesystem::create_directory(dir.file("a\\b/c"));
  std::filesystem::remove(dir.file("X.BPA"));
  result = run_batch(kBinary, dir.file("a\\b/c"), "..\\..\\x\r");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(dir.read("X.BPA"), testing::sample_palette_bytes());
  EXPECT_FALSE(std::filesystem::exists(dir.file("a/X.BPA")));
}

// A current folder so deep that NAME.pal in it passes 129 characters: 64 on
// a host whose folders have no other name; the Windows program names such
// a folder by its short form and converts.
TEST(Batch, ADeepCurrentFolder) {
  testing::TempDir dir;
  std::string deep = dir.path();
  while (deep.size() < dir.path().size() + 150) deep += "/Palettes of a long name";
  std::filesystem::create_directories(deep);
  std::ofstream(deep + "/sunset.pal", std::ios::binary) << testing::sample_palette_text();
  const BatchResult result = run_batch(kProgram, deep, "sunset\r");
  const char* program = std::getenv("VELDRASK_PROGRAM");
  if (program != nullptr && std::string_view(program).find(".exe") != std::string_view::npos) {
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(std::filesystem::exists(deep + "/SUNSET.BPA"));
  } else {
    EXPECT_EQ(result.exit_code, 64) << result.output;
  }
}

TEST(Batch, StartupFailureWithoutFileDescriptors) {
  testing::TempDir dir;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close_range(3, ~0U, 0);
    // One descriptor beside the standard three: enough to load the program,
    // not enough for its signal pipe.
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_NOFILE, &limit);
    execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(dir.read("out.txt"), "\r\nError during run-time initialization\r\n");
}

// A file size limit that the output reaches at a write call is a full disk
// like any other: the run ends with error 61 and its report, not by the
// limit's signal, and an old file of 3000 bytes is left exactly as it was (a
// new name leaves nothing), with no temporary file beside it.
TEST(Batch, FileSizeLimitIsADiskFullThatKeepsTheOldFile) {
  for (const rlim_t size : {0, 100, 512, 769}) {
    for (const bool old_file : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (old_file ? " over an old file" : " for a new name"));
      testing::TempDir dir;
      dir.write("sunset.pal", testing::sample_palette_text());
      if (old_file) dir.write("SUNSET.BPA", std::string(3000, 'o'));
      int out_pipe[2];
      ASSERT_EQ(pipe(out_pipe), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        const int in = open("name.txt", O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || write(in, "sunset\r", 7) != 7 || lseek(in, 0, SEEK_SET) != 0) _exit(125);
        dup2(in, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        close_range(3, ~0U, 0);
        const rlimit limit{size, size};
        setrlimit(RLIMIT_FSIZE, &limit);
        execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      close(out_pipe[1]);
      std::string output;
      char buffer[4096];
      for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
      }
      close(out_pipe[0]);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      EXPECT_EQ(WEXITSTATUS(status), 61);
      EXPECT_NE(output.find("\r\nDisk full in module JASC"), std::string::npos) << output;
      if (old_file) {
        EXPECT_EQ(dir.read("SUNSET.BPA"), std::string(3000, 'o'));
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"SUNSET.BPA", "name.txt", "sunset.pal"}));
      } else {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"name.txt", "sunset.pal"}));
      }
    }
  }
}

// With standard input not the terminal, Ctrl-C from a shell arrives as
// SIGINT: the run ends as an ending would, then by the signal.
TEST(Batch, InterruptWhileWaitingForInput) {
  testing::TempDir dir;
  int in_pipe[2];
  int out_pipe[2];
  ASSERT_EQ(pipe(in_pipe), 0);
  ASSERT_EQ(pipe(out_pipe), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    close_range(3, ~0U, 0);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The prompt is written before the program waits for the name.
  std::string output;
  char buffer[256];
  while (output.find("(without extention)? ") == std::string::npos) {
    pollfd ready{out_pipe[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1) << "no prompt within 5 s: " << output;
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(write(in_pipe[1], "ab", 2), 2);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  close(in_pipe[1]);
  close(out_pipe[0]);
}

// The program run on regular files (standard input, output and the
// palette), traced, with `signal_number` sent to it at the entry of its nth
// system call (0: never): its wait status and the number of calls it made.
struct SignalledRun {
  int status = 0;
  int calls = 0;
  int last_check = 0;  // the number of the last call that asks for pending signals
  bool traced = false;
};

SignalledRun signal_at_call(const testing::TempDir& dir, int signal_number, int nth, bool ignored) {
  SignalledRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(dir.file("input").c_str(), O_RDONLY);
    const int out = open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close_range(3, ~0U, 0);
    if (ignored) signal(signal_number, SIG_IGN);
    // A sanitizer build's leak check cannot run under a tracer.
    const char* options = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options != nullptr ? options : "") + ":detect_leaks=0").c_str(), 1);
    if (chdir(dir.path().c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFSTOPPED(status)) return run;
  run.traced = true;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  for (int passed_on = 0;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, passed_on);
    if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
    passed_on = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // A signal on its way to the program goes on to it.
      if (WSTOPSIG(status) != SIGTRAP) passed_on = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0 || call.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    ++run.calls;
    if (call.entry.nr == SYS_rt_sigpending) run.last_check = run.calls;
    if (run.calls == nth) kill(pid, signal_number);
  }
  run.status = status;
  return run;
}

// A run whose streams and files never wait holds the signals that end it
// back: one that comes at any of its system calls up to its last look for
// them ends it by that signal once the conversion is done (or before it
// began, at the very start), with SUNSET.BPA whole or not made. Ignored by
// whoever started the program, it changes nothing.
TEST(Batch, ASignalAtAnyCallOfARunOnFilesEndsItByThatSignal) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  dir.write("input", "sunset\r");
  const SignalledRun whole = signal_at_call(dir, SIGTERM, 0, false);
  if (!whole.traced) GTEST_SKIP() << "this host lets no process trace its child";
  ASSERT_GT(whole.last_check, 0);
  ASSERT_TRUE(WIFEXITED(whole.status));
  EXPECT_EQ(WEXITSTATUS(whole.status), 0);
  EXPECT_EQ(dir.read("out.txt"), kDialogue);
  for (const bool ignored : {false, true}) {
    // What comes after the last look (the exit itself) no longer stops.
    for (int nth = 1; nth <= whole.last_check; ++nth) {
      SCOPED_TRACE(std::string(ignored ? "ignored, " : "") + "sent at call " + std::to_string(nth));
      std::filesystem::remove(dir.file("SUNSET.BPA"));
      const SignalledRun run = signal_at_call(dir, SIGTERM, nth, ignored);
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        EXPECT_EQ(dir.read("out.txt"), kDialogue);
      } else {
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
      }
      if (ignored || std::filesystem::exists(dir.file("SUNSET.BPA"))) {
        EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes());
      }
      // No temporary file is left beside it.
      std::vector<std::string> names = dir.names();
      std::erase(names, "SUNSET.BPA");
      EXPECT_EQ(names, (std::vector<std::string>{"input", "out.txt", "sunset.pal"}));
    }
  }
}

// A run on files that takes long (a standard input of a gigabyte without a
// line end, which the line editor reads to its end) watches its signals
// after a while: SIGTERM, sent once the prompt is written, ends it within
// moments rather than after the whole file.
TEST(Batch, ASignalEndsALongRunOnFilesSoon) {
  testing::TempDir dir;
  dir.write("input", "");
  dir.write("out.txt", "");
  const std::string input = dir.file("input");
  ASSERT_EQ(truncate(input.c_str(), 1 << 30), 0);  // sparse: it takes no room
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close_range(3, ~0U, 0);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_TRUE(
      testing::eventually([&] { return dir.read("out.txt").find("(without extention)? ") != std::string::npos; }, 30s));
  kill(pid, SIGTERM);
  int status = 0;
  if (!testing::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 3s)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "still reading 3 s after the signal";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// --help, -h and --version print their text to standard output and end at
// once: the dialogue does not start, standard input is not read and no file
// is written, although a palette and its name are there.
TEST(CommandLine, OptionsPrintInsteadOfTheDialogue) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  const std::string version = std::string("veldrask ") + VELDRASK_VERSION + "\n";
  const BatchResult help = run_batch(kProgram, dir.path(), "sunset\r", 20, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.output.rfind("Usage: veldrask\n", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("printf 'NAME\\r' | veldrask > LOG\n"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("man veldrask\n"), std::string::npos) << help.output;
  // Plain text for a pipe or a pager: no screen, no carriage returns.
  EXPECT_EQ(help.output.find_first_of("\r\x1b"), std::string::npos) << help.output;

  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"-h"}, help.output},
      {{"--version"}, version},
      {{"sunset", "--version", "--help"}, version},
      {{"--help", "--version"}, help.output},
  };
  for (const Case& c : cases) {
    const BatchResult result = run_batch(kProgram, dir.path(), "sunset\r", 20, c.args);
    EXPECT_EQ(result.exit_code, 0) << c.args[0];
    EXPECT_EQ(result.output, c.output) << c.args[0];
  }
  EXPECT_FALSE(dir.exists("SUNSET.BPA"));
}

// Any other argument is ignored: the run is the ordinary one.
TEST(CommandLine, OtherArgumentsAreIgnored) {
  testing::TempDir dir;
  dir.write("sunset.pal", testing::sample_palette_text());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--verbose"}, {"sunset.pal"}, {"-H", "--Help", "-version", "--help=all", "--", ""}}) {
    const BatchResult result = run_batch(kProgram, dir.path(), "sunset\r", 20, args);
    EXPECT_EQ(result.exit_code, 0) << args[0];
    EXPECT_EQ(result.output, kDialogue) << args[0];
    EXPECT_EQ(dir.read("SUNSET.BPA"), testing::sample_palette_bytes()) << args[0];
    std::filesystem::remove(dir.file("SUNSET.BPA"));
  }
}

// The published palettes kept as fixtures: each one converts, or is refused
// with the message or error the rules give.
// 64-bit FNV-1a, for comparing whole output files in a table.
std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  }
  return hash;
}

// Published palettes as they are, most of them stored with lone line feeds:
// each converts, or is refused with its true message, exactly as the same
// palette with CR LF line ends. The digests are of the 770 bytes each
// palette's own numbers give.
TEST(Batch, RealPalettes) {
  constexpr std::string_view kBadCount = "ERROR! Incorrect number of colors.";
  const struct {
    const char* fixture;
    int exit_code;
    std::string_view message;  // the refusal, for exit code 1
    std::uint64_t digest;      // of IN.BPA, for exit code 0
  } rows[] = {
      {"foxfluxadvance-palette.pal", 1, kBadCount, 0},
      {"jascpal-simple.pal", 1, kBadCount, 0},
      {"jsmetroidvania-palette.pal", 1, kBadCount, 0},
      {"lemonade1920-palette.pal", 0, {}, 0xc3c8cefe413ab521u},
      {"n64jam2025-palette.pal", 1, kBadCount, 0},
      {"pokepinballrs-default_timer.pal", 1, kBadCount, 0},
      {"pokepinballrs-ereader_background.pal", 0, {}, 0x253bb7ed6d938fe4u},
      {"pokepinballrs-titlescreen_bg.pal", 0, {}, 0x0937be1498c559feu},
      {"pokepinballrs-totodile.pal", 1, kBadCount, 0},
      {"porypal-e4.pal", 1, kBadCount, 0},
      {"porypal-may.pal", 1, kBadCount, 0},
      {"programmers-palettes-db16_v1.graphicsgale.pal", 0, {}, 0x6178350d43fddb08u},
      {"programmers-palettes-db32_v1.grafx2.pal", 0, {}, 0x3ac006655a2f7db4u},
  };
  const std::filesystem::path fixtures = std::filesystem::path(VELDRASK_FIXTURES_DIR) / "real";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture);
    std::ifstream in(fixtures / row.fixture, std::ios::binary);
    ASSERT_TRUE(in);
    const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string twin;  // with CR LF line ends
    for (const char c : stored) twin += c == '\n' && (twin.empty() || twin.back() != '\r') ? "\r\n" : std::string(1, c);
    std::vector<BatchResult> results;
    std::vector<std::string> written;
    for (const std::string* file : {&stored, static_cast<const std::string*>(&twin)}) {
      testing::TempDir dir;
      dir.write("in.pal", *file);
      results.push_back(run_batch(kProgram, dir.path(), "in\r"));
      written.push_back(dir.exists("IN.BPA") ? dir.read("IN.BPA") : std::string("(none)"));
    }
    EXPECT_EQ(results[0].exit_code, row.exit_code);
    EXPECT_EQ(results[0].output, results[1].output);
    EXPECT_EQ(results[1].exit_code, row.exit_code);
    EXPECT_EQ(written[0], written[1]);
    if (row.exit_code == 0) {
      EXPECT_EQ(written[0].size(), 770u);
      EXPECT_EQ(fnv1a(written[0]), row.digest) << std::hex << fnv1a(written[0]);
    } else {
      EXPECT_NE(results[0].output.find(std::string(row.message) + "\r\n"), std::string::npos) << results[0].output;
      EXPECT_EQ(written[0], "(none)");
    }
  }
}

}  // namespace
}  // namespace veldrask
