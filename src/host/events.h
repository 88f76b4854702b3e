// What reaches a run from outside besides keys: a request to end it (a
// terminating signal, the console window closed, the session ending), a
// change of the window's size, and a stop and a continue from job control.
// Each host turns its own notifications into these; the program decides what
// each one does (termination/run_events.h).
#pragma once

namespace veldrask::host {

// The number of the hang-up signal: a run whose terminal or console goes
// away ends as if by it (exit status 128 + 1).
inline constexpr int kHangUpSignal = 1;

enum class EventKind {
  kEndRun,   // end the run now, by `signal`
  kResized,  // the terminal's window changed its size
  kStop,     // the user asked to stop the program (it continues later)
  kResumed,  // the program continues after a stop
};

struct Event {
  EventKind kind = EventKind::kEndRun;
  int signal = 0;  // kEndRun: the signal the process ends by
  bool operator==(const Event&) const = default;
};

class EventHandler {
 public:
  virtual ~EventHandler() = default;
  // Called from inside a host wait; may end the run by throwing.
  virtual void on_event(const Event& event) = 0;
};

}  // namespace veldrask::host
