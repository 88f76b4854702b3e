// Standard input and output and the exit status, seen from outside: the
// test program starts itself as a child (through the command interpreter,
// with redirections and pipes) in one of the modes below, and looks at
// the files it leaves and the status it ends with.
//
//   --child-echo          copies standard input to standard output byte by
//                         byte; the status tells which streams were redirected
//   --child-emit          writes the test pattern to standard output
//   --child-exit C S      writes "bye" without flushing, then exit(C, S)
//   --child-closed        the console closes while the main thread does not
//                         wait: the routine's grace time runs out
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "host/platform.h"
#include "host/windows/console_control.h"

namespace veldrask::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = VELDRASK_TEST_PROGRAM;
// 40 + 1 for a redirected standard input + 2 for a redirected output.
constexpr int kEchoStatusBase = 40;

// Every byte value, line ends of both kinds and Ctrl-Z among them, more
// than one read's worth.
std::string pattern() {
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    bytes += "\r\n\n\r\x1A";
  }
  return bytes;
}

int run_child(const std::string& mode, char** arguments, int count) {
  const std::unique_ptr<Platform> platform = start_platform();
  if (!platform) return 99;
  Streams& streams = platform->streams();
  if (mode == "--child-echo") {
    for (int byte = streams.read_stdin_byte(); byte >= 0; byte = streams.read_stdin_byte()) {
      streams.write_stdout(std::string(1, static_cast<char>(byte)));
    }
    platform->process().exit(
        kEchoStatusBase + (streams.stdin_redirected() ? 1 : 0) + (streams.stdout_redirected() ? 2 : 0), 0);
  }
  if (mode == "--child-emit") {
    streams.write_stdout(pattern());
    platform->process().exit(0, 0);
  }
  if (mode == "--child-exit" && count == 2) {
    streams.write_stdout("bye");
    platform->process().exit(std::atoi(arguments[0]), std::atoi(arguments[1]));
  }
  if (mode == "--child-closed") {
    // As Windows would, but on this thread, which therefore never takes it.
    windows::on_console_control(2);  // CTRL_CLOSE_EVENT
    return 97;
  }
  return 98;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = fs::temp_directory_path() /
              ("veldrask-process-" + std::to_string(stamp) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string path(const char* name) const { return "\"" + (folder_ / name).string() + "\""; }

  // The command's exit status; the outer quotes keep the inner ones intact.
  static int run(const std::string& command) { return std::system(("\"" + command + "\"").c_str()); }

  std::string contents(const char* name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void write(const char* name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }

  fs::path folder_;
};

TEST_F(ProcessTest, BytesPassUnchangedFromAFileIntoAFile) {
  write("in.bin", pattern());
  const std::string program = std::string("\"") + kProgram + "\"";
  EXPECT_EQ(run(program + " --child-echo < " + path("in.bin") + " > " + path("out.bin")), kEchoStatusBase + 3);
  EXPECT_TRUE(contents("out.bin") == pattern()) << contents("out.bin").size() << " bytes";
}

TEST_F(ProcessTest, BytesPassUnchangedThroughAPipe) {
  const std::string program = std::string("\"") + kProgram + "\"";
  EXPECT_EQ(run(program + " --child-emit | " + program + " --child-echo > " + path("out.bin")), kEchoStatusBase + 3);
  EXPECT_TRUE(contents("out.bin") == pattern()) << contents("out.bin").size() << " bytes";
}

TEST_F(ProcessTest, ADeviceOnStandardInputReadsAsEmpty) {
  const std::string program = std::string("\"") + kProgram + "\"";
  EXPECT_EQ(run(program + " --child-echo < NUL > " + path("out.bin")), kEchoStatusBase + 3);
  EXPECT_EQ(contents("out.bin"), "");
}

TEST_F(ProcessTest, ExitGivesTheCodeOrTheSignalsStatusAfterSendingTheOutput) {
  struct Row {
    int code, signal, status;
  };
  for (const Row row : {Row{61, 0, 61}, Row{0, 1, 129}, Row{0, 2, 130}}) {
    const std::string program = std::string("\"") + kProgram + "\"";
    const std::string arguments = std::to_string(row.code) + " " + std::to_string(row.signal);
    EXPECT_EQ(run(program + " --child-exit " + arguments + " > " + path("out.txt")), row.status) << arguments;
    EXPECT_EQ(contents("out.txt"), "bye") << arguments;
  }
}

TEST_F(ProcessTest, AClosedConsoleEndsTheProcessByHangUpWhenTheRunDoesNotEndItself) {
  const std::string program = std::string("\"") + kProgram + "\"";
  EXPECT_EQ(run(program + " --child-closed"), 128 + kHangUpSignal);
}

}  // namespace
}  // namespace veldrask::host

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]).rfind("--child-", 0) == 0) {
    return veldrask::host::run_child(argv[1], argv + 2, argc - 2);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
