// Standard input and output on descriptors 0 and 1.
#include "host/posix/posix_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "host/posix/posix_process.h"
#include "host/posix/signals.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace veldrask::host::posix {
namespace {

using namespace std::chrono_literals;

// A handler that ends the run, as the run's own does, by throwing.
struct Ender final : EventHandler {
  void on_event(const Event&) override {
    ++calls;
    throw std::runtime_error("the run ended");
  }
  int calls = 0;
};

// A pipe on standard output, filled to the brim when `full`; the read end.
int pipe_on_stdout(bool full) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (full) {
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string block(65536, 'x');
    while (write(fds[1], block.data(), block.size()) > 0) {}
    fcntl(fds[1], F_SETFL, 0);
  }
  if (dup2(fds[1], STDOUT_FILENO) < 0) return -1;
  close(fds[1]);
  return fds[0];
}

// The bytes still held when the streams go away are written then, if the
// descriptor takes them. Nothing there may end the run (an ending thrown
// from a destructor could only be swallowed): a full descriptor is not
// waited for, and a signal that ends the run meanwhile is left to the
// process, its handler not called.
TEST(PosixStreams, TheLastBytesGoOutAsTheStreamsGoAwayAndEndNothing) {
  const int written = testing::run_in_child(
      []() -> int {
        const int read_end = pipe_on_stdout(false);
        if (read_end < 0) return 10;
        SignalPipe signals(false);
        PosixProcess process(signals);
        { PosixStreams(process, ask_stream_kinds()).write_stdout("last"); }
        char bytes[8] = {};
        return read(read_end, bytes, sizeof bytes) == 4 && std::string(bytes) == "last" ? 0 : 1;
      },
      5s);
  EXPECT_EQ(written, 0);

  const int ended = testing::run_in_child(
      []() -> int {
        if (pipe_on_stdout(true) < 0) return 10;
        SignalPipe signals(false);
        PosixProcess process(signals);
        Ender ender;
        process.set_event_handler(&ender);
        {
          PosixStreams streams(process, ask_stream_kinds());
          streams.write_stdout("last");
          raise(SIGTERM);
        }
        if (ender.calls != 0) return 1;
        return signals.end_signal() == SIGTERM ? 0 : 2;
      },
      5s);
  EXPECT_EQ(ended, 0);
}

// Whether standard output is the terminal, and whether a write to it is
// guarded against a reader that stops taking bytes: what never waits for
// anyone is no terminal either.
TEST(PosixStreams, WhatStandardOutputIsDecidesItsWrites) {
  enum Kind { kFile, kNullDevice, kPipe, kTerminal };
  const struct {
    Kind kind;
    const char* what;
    bool redirected;
    bool guarded;
  } rows[] = {
      {kFile, "a regular file", true, false},
      {kNullDevice, "the null device", true, false},
      {kPipe, "a pipe", true, true},
      {kTerminal, "a terminal", false, true},
  };
  testing::TempDir dir;
  const std::string file = dir.file("out");
  for (const auto& row : rows) {
    const int result = testing::run_in_child(
        [&]() -> int {
          int fd = -1;
          int unused = -1;
          switch (row.kind) {
            case kFile:
              fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
              break;
            case kNullDevice:
              fd = open("/dev/null", O_WRONLY);
              break;
            case kPipe: {
              int fds[2];
              if (pipe(fds) == 0) fd = fds[1];
              break;
            }
            case kTerminal:
              if (openpty(&unused, &fd, nullptr, nullptr, nullptr) != 0) fd = -1;
              break;
          }
          if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) return 10;
          const StreamKinds kinds = ask_stream_kinds();
          return (kinds.stdout_redirected == row.redirected ? 0 : 1) | (kinds.stdout_guarded == row.guarded ? 0 : 2);
        },
        5s);
    EXPECT_EQ(result, 0) << row.what;
  }
}

}  // namespace
}  // namespace veldrask::host::posix
