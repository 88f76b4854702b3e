// Standard input and output on descriptors 0 and 1.
#include "host/posix/posix_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "host/posix/posix_process.h"
#include "host/posix/signals.h"
#include "support/child_process.h"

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

}  // namespace
}  // namespace veldrask::host::posix
