// Signals as the run's events.
#include "host/posix/posix_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

namespace veldrask::host::posix {
namespace {

TEST(PosixProcess, SignalsAndTheirEvents) {
  const struct {
    int signal_number;
    std::optional<Event> event;
  } rows[] = {
      {SIGTERM, Event{EventKind::kEndRun, SIGTERM}}, {SIGHUP, Event{EventKind::kEndRun, SIGHUP}},
      {SIGINT, Event{EventKind::kEndRun, SIGINT}},   {SIGQUIT, Event{EventKind::kEndRun, SIGQUIT}},
      {SIGWINCH, Event{EventKind::kResized, 0}},     {SIGTSTP, Event{EventKind::kStop, 0}},
      {SIGCONT, Event{EventKind::kResumed, 0}},      {SIGPIPE, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(event_for_signal(row.signal_number), row.event) << row.signal_number;
  static_assert(kHangUpSignal == SIGHUP);
}

TEST(PosixProcess, EventsWaitInThePipeUntilThereIsAHandler) {
  struct Recorder final : EventHandler {
    void on_event(const Event& event) override { seen.push_back(event); }
    std::vector<Event> seen;
  } recorder;
  SignalPipe signals(false);
  PosixProcess process(signals);
  EXPECT_EQ(process.event_fd(), -1);   // no wait watches the pipe, so none can spin on it
  raise(SIGWINCH);
  process.set_event_handler(&recorder);
  EXPECT_EQ(process.event_fd(), signals.fd());
  raise(SIGTERM);
  process.dispatch();
  EXPECT_EQ(recorder.seen, (std::vector<Event>{Event{EventKind::kResized, 0}, Event{EventKind::kEndRun, SIGTERM}}));
  process.dispatch();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

}  // namespace
}  // namespace veldrask::host::posix
