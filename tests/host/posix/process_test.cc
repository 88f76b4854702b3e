// Signals as the run's events, the writes that wait for a full descriptor,
// and how the process ends.
#include "host/posix/posix_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/posix_terminal_device.h"
#include "support/child_process.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace veldrask::host::posix {
namespace {

using namespace std::chrono_literals;

struct Recorder final : EventHandler {
  void on_event(const Event& event) override { seen.push_back(event); }
  std::vector<Event> seen;
};

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) == 1;
}

TEST(PosixProcess, SignalsAndTheirEvents) {
  const Event kResized{EventKind::kResized, 0};
  const Event kStop{EventKind::kStop, 0};
  const Event kResumed{EventKind::kResumed, 0};
  const struct {
    int signal_number;
    std::optional<Event> event;
  } rows[] = {
      {SIGWINCH, kResized},    {SIGTSTP, kStop},        {SIGCONT, kResumed},
      {SIGPIPE, std::nullopt}, {SIGXFSZ, std::nullopt}, {SIGCHLD, std::nullopt},
      {SIGSEGV, std::nullopt}, {SIGABRT, std::nullopt}, {SIGURG, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(event_for_signal(row.signal_number), row.event) << row.signal_number;
  // Every signal whose default action ends the process ends the run by it.
  for (const int signal_number :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP,
        SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    EXPECT_EQ(event_for_signal(signal_number), (Event{EventKind::kEndRun, signal_number})) << signal_number;
  }
  // Those the C library keeps for its threads are left to it.
  EXPECT_EQ(event_for_signal(SIGRTMIN - 1), std::nullopt);
  static_assert(kHangUpSignal == SIGHUP);
}

TEST(PosixProcess, EventsWaitInThePipeUntilThereIsAHandler) {
  Recorder recorder;
  SignalPipe signals(false);
  PosixProcess process(signals);
  EXPECT_EQ(process.event_fd(), -1);  // no wait watches the pipe, so none can spin on it
  raise(SIGWINCH);
  process.set_event_handler(&recorder);
  EXPECT_EQ(process.event_fd(), signals.fd());
  raise(SIGTERM);
  process.dispatch();
  EXPECT_EQ(recorder.seen, (std::vector<Event>{Event{EventKind::kResized, 0}, Event{EventKind::kEndRun, SIGTERM}}));
  process.dispatch();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

// The end pipe wakes nobody for the other signals, and once a signal that
// ends the run came it stays readable, whatever reads the event pipe.
TEST(SignalPipe, TheFirstSignalThatEndsTheRunIsKept) {
  SignalPipe signals(true);
  raise(SIGWINCH);
  EXPECT_FALSE(readable(signals.end_fd()));
  EXPECT_EQ(signals.end_signal(), 0);
  raise(SIGUSR1);
  raise(SIGINT);
  raise(SIGRTMAX);
  EXPECT_EQ(signals.end_signal(), SIGUSR1);
  EXPECT_EQ(signals.take_pending(), (std::vector<int>{SIGWINCH, SIGUSR1, SIGINT, SIGRTMAX}));
  EXPECT_TRUE(readable(signals.end_fd()));
  EXPECT_FALSE(readable(signals.fd()));
}

bool ignored(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// A signal ignored before the handlers are installed (nohup, a shell's
// background job) stays ignored, while the run, then after it, and the
// others are taken over as before. Each row in a child of its own, so that
// no disposition leaks into the other tests.
TEST(SignalPipe, SignalsIgnoredAtTheStartStayIgnored) {
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGRTMIN + 2, SIGTSTP}) {
    const int status = testing::run_in_child(
        [signal_number]() -> int {
          signal(signal_number, SIG_IGN);
          {
            SignalPipe signals(true);
            if (!ignored(signal_number)) return 1;
            raise(signal_number);
            raise(SIGUSR2);  // still taken over
            if (signals.take_pending() != std::vector<int>{SIGUSR2}) return 2;
            if (signals.end_signal() != SIGUSR2) return 3;
          }
          if (!ignored(signal_number) || ignored(SIGUSR2)) return 4;
          return 0;
        },
        3s);
    EXPECT_EQ(status, 0) << signal_number;
  }
}

// Each process group set up in a child; the answer of a member of the
// group the row names, as the child's exit status (1: orphaned, 0: not).
enum class Layout {
  kSessionLeader,        // setsid(): the parent is in another session
  kGroupOfItsOwn,        // setpgid(): the parent, in the same session, keeps job control
  kJobOfALeader,         // a child of a session leader in a group of its own (a shell's job)
  kChildOfALeader,       // a child of a session leader, in the leader's group
  kGroupWithAJobParent,  // a grandchild in the group of a shell's job, under that job's leader
};

int orphaned_in(Layout layout) {
  // Runs `body` in a child and passes its exit status on.
  const auto in_child = [](auto body) -> int {
    const pid_t child = fork();
    if (child < 0) return 99;
    if (child == 0) _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 98;
    return WEXITSTATUS(status);
  };
  const auto answer = [] { return in_orphaned_process_group() ? 1 : 0; };
  switch (layout) {
    case Layout::kSessionLeader:
      setsid();
      return answer();
    case Layout::kGroupOfItsOwn:
      setpgid(0, 0);
      return answer();
    case Layout::kJobOfALeader:
      setsid();
      return in_child([&] {
        setpgid(0, 0);
        return answer();
      });
    case Layout::kChildOfALeader:
      setsid();
      return in_child(answer);
    case Layout::kGroupWithAJobParent:
      setsid();
      return in_child([&] {
        setpgid(0, 0);
        return in_child(answer);
      });
  }
  return 97;
}

TEST(PosixProcess, OrphanedProcessGroups) {
  const struct {
    Layout layout;
    int orphaned;
  } rows[] = {
      {Layout::kSessionLeader, 1},  {Layout::kGroupOfItsOwn, 0},       {Layout::kJobOfALeader, 0},
      {Layout::kChildOfALeader, 1}, {Layout::kGroupWithAJobParent, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(testing::run_in_child([&row] { return orphaned_in(row.layout); }, 3s), row.orphaned)
        << static_cast<int>(row.layout);
  }
}

// In an orphaned group a stop request is no event, and a stop asked for
// all the same returns at once with the continue that follows a stop.
TEST(PosixProcess, NoStopInAnOrphanedGroup) {
  const int status = testing::run_in_child(
      []() -> int {
        setsid();
        Recorder recorder;
        SignalPipe signals(false);
        PosixProcess process(signals);
        process.set_event_handler(&recorder);
        raise(SIGTSTP);
        process.dispatch();
        if (!recorder.seen.empty()) return 1;
        process.stop();
        process.dispatch();
        if (recorder.seen != std::vector<Event>{Event{EventKind::kResumed, 0}}) return 2;
        return 0;
      },
      3s);
  EXPECT_EQ(status, 0);
}

// Under job control the stop is real: the parent sees the child stopped,
// continues it, and the child hands on one continue.
TEST(PosixProcess, StopsUnderJobControl) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    Recorder recorder;
    SignalPipe signals(false);
    PosixProcess process(signals);
    process.set_event_handler(&recorder);
    raise(SIGTSTP);
    process.dispatch();
    if (recorder.seen != std::vector<Event>{Event{EventKind::kStop, 0}}) _exit(1);
    process.stop();
    process.dispatch();
    if (recorder.seen.size() != 2 || recorder.seen[1] != Event{EventKind::kResumed, 0}) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status));
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A pipe whose reader reads nothing: its buffer is full, so a write waits.
class FullPipe {
 public:
  FullPipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
    const int flags = fcntl(fds_[1], F_GETFL);
    fcntl(fds_[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(fds_[1], block.data(), block.size()) > 0) {}
    fcntl(fds_[1], F_SETFL, flags);
  }
  ~FullPipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }

 private:
  int fds_[2];
};

// Reads the pipe empty if the test has not ended by `limit`, so that a
// write that would wait for ever fails the test instead of hanging it.
class Rescue {
 public:
  Rescue(const FullPipe& pipe, std::chrono::milliseconds limit)
      : thread_([this, &pipe, limit] {
          std::unique_lock lock(mutex_);
          if (done_condition_.wait_for(lock, limit, [this] { return done_; })) return;
          fcntl(pipe.read_end(), F_SETFL, fcntl(pipe.read_end(), F_GETFL) | O_NONBLOCK);
          char buffer[65536];
          while (read(pipe.read_end(), buffer, sizeof buffer) > 0) {}
        }) {}
  ~Rescue() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_condition_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_condition_;
  bool done_ = false;
  std::thread thread_;
};

// A signal that ends the run, even one that came before the write began,
// ends the wait of a write to a full descriptor: its event goes to the
// handler once, and from then on the write waits only briefly, then gives
// up, with the descriptor's flags as they were.
TEST(PosixProcess, AFullDescriptorIsWaitedForUntilTheRunEnds) {
  Recorder recorder;
  SignalPipe signals(false);
  PosixProcess process(signals);
  process.set_event_handler(&recorder);
  FullPipe full;
  const Rescue rescue(full, 5s);
  const int flags = fcntl(full.write_end(), F_GETFL);
  raise(SIGUSR2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(write_all(full.write_end(), "more", process));
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, std::chrono::milliseconds(kRestoreBoundMs));  // waited while ending, not given up at once
  EXPECT_LT(spent, 4s);
  EXPECT_EQ(recorder.seen, (std::vector<Event>{Event{EventKind::kEndRun, SIGUSR2}}));
  EXPECT_EQ(fcntl(full.write_end(), F_GETFL), flags);
  // The same signal waiting in the event pipe starts no second ending, and
  // the next write gives up at once.
  process.dispatch();
  EXPECT_EQ(recorder.seen.size(), 1u);
  EXPECT_FALSE(write_all(full.write_end(), "more", process));
}

// A handler that ends the run ends the write with it.
TEST(PosixProcess, TheEndOfTheRunLeavesAWaitingWrite) {
  struct Ender final : EventHandler {
    void on_event(const Event& event) override { throw event; }
  } ender;
  SignalPipe signals(false);
  PosixProcess process(signals);
  process.set_event_handler(&ender);
  FullPipe full;
  const Rescue rescue(full, 5s);
  const int flags = fcntl(full.write_end(), F_GETFL);
  raise(SIGALRM);
  try {
    write_all(full.write_end(), "more", process);
    ADD_FAILURE() << "the write did not end";
  } catch (const Event& event) {
    EXPECT_EQ(event, (Event{EventKind::kEndRun, SIGALRM}));
  }
  EXPECT_EQ(fcntl(full.write_end(), F_GETFL), flags);
}

// Only a descriptor that can keep a write waiting for another process gets
// the stall guard; the others are written as they are, all of the bytes.
TEST(WriteAll, TheGuardIsForDescriptorsThatCanStall) {
  testing::TempDir dir;
  const int file = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipe_fds[2];
  int socket_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_fds), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_GE(null, 0);
  ASSERT_GE(terminal, 0);
  const struct {
    const char* what;
    int fd;
    bool stalls;
  } rows[] = {
      {"regular file", file, false},   {"null device", null, false}, {"pipe", pipe_fds[1], true},
      {"socket", socket_fds[0], true}, {"terminal", terminal, true}, {"closed", 999, true},
  };
  for (const auto& row : rows) EXPECT_EQ(may_stall(row.fd), row.stalls) << row.what;

  SignalPipe signals(false);
  PosixProcess process(signals);
  const std::string bytes(10000, 'b');
  EXPECT_TRUE(write_all(file, bytes, process, nullptr, false));
  EXPECT_EQ(dir.read("out"), bytes);
  int error = -1;
  EXPECT_FALSE(write_all(999, bytes, process, &error, false));
  EXPECT_EQ(error, EBADF);
  for (const int fd : {file, null, pipe_fds[0], pipe_fds[1], socket_fds[0], socket_fds[1], terminal}) close(fd);
}

// How the process ends: by the run's signal, else by a signal that ended
// the run while nothing could act on it (no wait came, or the run was over,
// or the signals were held back in a run that never watched them), else
// with the code. Held back, a signal ignored at the start or blocked by
// whoever started the program stays so.
TEST(PosixProcess, ExitStatus) {
  using Start = SignalPipe::Start;
  const struct {
    Start start;
    int code;
    int signal_number;
    int raised;  // before the exit, with no handler set
    int status;
    int ignored = 0;  // at the start
    int blocked = 0;  // at the start
  } rows[] = {
      {Start::kNow, 62, 0, 0, 62},
      {Start::kNow, 0, SIGTERM, 0, 128 + SIGTERM},
      {Start::kNow, 62, 0, SIGTERM, 128 + SIGTERM},
      {Start::kNow, 1, 0, SIGRTMIN, 128 + SIGRTMIN},
      {Start::kNow, 130, SIGHUP, SIGUSR1, 128 + SIGHUP},
      {Start::kNow, 0, 0, SIGWINCH, 0},
      {Start::kAtFirstWatch, 62, 0, 0, 62},
      {Start::kAtFirstWatch, 0, SIGTERM, 0, 128 + SIGTERM},
      {Start::kAtFirstWatch, 62, 0, SIGTERM, 128 + SIGTERM},
      {Start::kAtFirstWatch, 1, 0, SIGRTMIN, 128 + SIGRTMIN},
      {Start::kAtFirstWatch, 130, SIGHUP, SIGUSR1, 128 + SIGHUP},
      {Start::kAtFirstWatch, 0, 0, SIGWINCH, 0},
      {Start::kAtFirstWatch, 0, 0, SIGHUP, 0, SIGHUP},
      {Start::kAtFirstWatch, 0, 0, SIGUSR2, 0, 0, SIGUSR2},
  };
  for (const auto& row : rows) {
    const int status = testing::run_in_child(
        [&row]() -> int {
          if (row.ignored != 0) signal(row.ignored, SIG_IGN);
          if (row.blocked != 0) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, row.blocked);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
          }
          SignalPipe signals(false, row.start);
          PosixProcess process(signals);
          if (row.raised != 0) raise(row.raised);
          process.exit(row.code, row.signal_number);
        },
        3s);
    EXPECT_EQ(status, row.status) << (row.start == Start::kNow ? "now " : "held back ") << row.code << " "
                                  << row.signal_number << " " << row.raised;
  }
}

// Held back until the first watch, the signals that end the run wait,
// blocked, with no pipe and no handler; the watch installs the handlers
// and they arrive through the pipe, one ignored at the start excepted. One
// that ends by default no longer does once it is watched.
TEST(SignalPipe, SignalsHeldBackArriveAtTheFirstWatch) {
  const int status = testing::run_in_child(
      []() -> int {
        signal(SIGHUP, SIG_IGN);
        SignalPipe signals(true, SignalPipe::Start::kAtFirstWatch);
        if (signals.watching() || signals.fd() >= 0) return 1;
        raise(SIGHUP);
        raise(SIGUSR1);
        raise(SIGINT);
        // The lowest that is not ignored.
        if (signals.pending_unwatched_ending() != SIGINT) return 2;
        if (!signals.watch() || !signals.watching() || signals.fd() < 0) return 3;
        if (signals.pending_unwatched_ending() != 0) return 4;
        std::vector<int> arrived = signals.take_pending();
        std::sort(arrived.begin(), arrived.end());
        if (arrived != std::vector<int>{SIGINT, SIGUSR1}) return 5;
        if (!readable(signals.end_fd()) || !ignored(SIGHUP)) return 6;
        raise(SIGTERM);
        if (signals.take_pending() != std::vector<int>{SIGTERM}) return 7;
        return signals.watch() ? 0 : 8;  // once only
      },
      3s);
  EXPECT_EQ(status, 0);
}

// An ending cut short before it gave the terminal back (a signal during
// its restore): the exit puts back what a crash would, then ends.
TEST(PosixProcess, ExitPutsBackATerminalStillTakenOver) {
  testing::PtySession session([]() -> int {
    SignalPipe signals(false);
    PosixProcess process(signals);
    const std::unique_ptr<ansi::TerminalDevice> device =
        make_terminal_device(STDOUT_FILENO, false, STDIN_FILENO, process);
    device->take_over("\x1b[?7h\x1b[?25h");
    device->write("\x1b[?7l\x1b[?25l");
    process.exit(3, 0);
  });
  ASSERT_TRUE(session.wait_exit(3s));
  EXPECT_EQ(session.exit_code(), 3);
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
  EXPECT_TRUE(session.screen().cursor().visible);
  EXPECT_TRUE(testing::wraps_at_right_margin(session.screen()));
}

}  // namespace
}  // namespace veldrask::host::posix
