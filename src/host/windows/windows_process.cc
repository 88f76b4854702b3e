/*
 * Turns console control notifications into keys or requests to end the run, and ends the process.
 * dispatch() takes what has arrived and sorts it; requests stay in undelivered_ until a handler is
 * set, and wait() reports them.
 */
#include "host/windows/windows_process.h"

#include <windows.h>

#include "host/windows/exit_hold.h"

namespace veldrask::host::windows {

namespace {
constexpr int kInterruptSignal = 2;
constexpr PcKey kCtrlCKey{3, 46};
constexpr PcKey kCtrlBreakKey{0, 0};
}  // namespace

int signal_of(ControlKind kind) {
  switch (kind) {
    case ControlKind::kInterrupt:
    case ControlKind::kBreak:
      return kInterruptSignal;
    case ControlKind::kClose:
    case ControlKind::kLogoff:
    case ControlKind::kShutdown:
      break;
  }
  return kHangUpSignal;
}

void WindowsProcess::exit(int code, int signal) {
  // Flushed first, so that the last output is out before any wait for a key.
  if (streams_ != nullptr) streams_->flush_stdout();
  if (signal != 0) skip_exit_hold();
  run_exit_hold();
  ExitProcess(static_cast<UINT>(signal != 0 ? 128 + signal : code));
}

void WindowsProcess::ending_had_key_wait() { skip_exit_hold(); }

WaitOutcome WindowsProcess::wait(void* handle, int timeout_ms) {
  // A queued request has already been taken from the control events, so the queue is checked
  // before waiting.
  if (handler_ != nullptr && !undelivered_.empty()) return WaitOutcome::kControl;
  return wait_for(handle, timeout_ms, handler_ != nullptr || keyboard_ != nullptr);
}

void WindowsProcess::dispatch() {
  for (const ControlKind kind : take_control_events()) {
    const bool is_key = kind == ControlKind::kInterrupt || kind == ControlKind::kBreak;
    if (is_key && keyboard_ != nullptr) {
      keyboard_->push_key(kind == ControlKind::kInterrupt ? kCtrlCKey : kCtrlBreakKey);
    } else {
      undelivered_.push_back(Event{EventKind::kEndRun, signal_of(kind)});
    }
  }
  while (handler_ != nullptr && !undelivered_.empty()) {
    const Event event = undelivered_.front();
    // Removed before the call, so that a dispatch() from within the handler cannot deliver it
    // twice.
    undelivered_.pop_front();
    handler_->on_event(event);
  }
}

void WindowsProcess::deliver(const Event& event) {
  // Without a handler the event is dropped, not queued as in dispatch().
  if (handler_ != nullptr) handler_->on_event(event);
}

}  // namespace veldrask::host::windows
