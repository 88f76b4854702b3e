#include "host/windows/console_control.h"

#include <windows.h>

#include <csignal>
#include <mutex>
#include <optional>

#include "host/events.h"

namespace veldrask::host::windows {
namespace {

// How long the routine lets the main thread end the run after a close,
// logoff or shutdown before it ends the process itself.
constexpr DWORD kGraceMs = 1000;

struct ConsoleGiveBack {
  bool armed = false;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  SavedConsole saved{};
};

struct ControlState {
  // Manual reset: set while notifications are pending.
  HANDLE pending_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Manual reset: set once routines may return without ending the process.
  HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex mutex;
  std::vector<ControlKind> pending;  // guarded by mutex
  ConsoleGiveBack give_back;         // guarded by mutex
};

// A function-local static is built once even if two threads arrive together.
// install_control_handlers calls this before registering the routine, so both events exist by the
// time Windows can use them.
ControlState& control_state() {
  static ControlState state;
  return state;
}

void give_back_console(const ConsoleGiveBack& held) {
  const SavedConsole& saved = held.saved;
  if (saved.input_mode) SetConsoleMode(held.input, *saved.input_mode);
  if (saved.output_mode) SetConsoleMode(held.output, *saved.output_mode);
  const CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(saved.cursor.size), saved.cursor.visible};
  SetConsoleCursorInfo(held.output, &cursor);
  SetConsoleTextAttribute(held.output, saved.attributes);
  if (saved.title) SetConsoleTitleW(saved.title->c_str());
  SetConsoleCursorPosition(held.output, COORD{static_cast<SHORT>(saved.end_x), static_cast<SHORT>(saved.end_y)});
  // Input records still queued (the rest of a paste) would reach the shell.
  if (held.input != nullptr) FlushConsoleInputBuffer(held.input);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS*) {
  give_back_console_now();
  // Continuing the search leaves the crash to the usual handling; the process still ends as
  // crashed.
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort() still ends the process after this returns.
void on_abort(int) { give_back_console_now(); }

BOOL WINAPI control_routine(DWORD control_type) { return on_console_control(control_type) ? TRUE : FALSE; }

std::optional<ControlKind> kind_of(unsigned long control_type) {
  switch (control_type) {
    case CTRL_C_EVENT:
      return ControlKind::kInterrupt;
    case CTRL_BREAK_EVENT:
      return ControlKind::kBreak;
    case CTRL_CLOSE_EVENT:
      return ControlKind::kClose;
    case CTRL_LOGOFF_EVENT:
      return ControlKind::kLogoff;
    case CTRL_SHUTDOWN_EVENT:
      return ControlKind::kShutdown;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool install_control_handlers() {
  ControlState& state = control_state();
  if (state.pending_event == nullptr || state.released == nullptr) return false;
  SetConsoleCtrlHandler(control_routine, TRUE);
  SetUnhandledExceptionFilter(on_unhandled_exception);
  std::signal(SIGABRT, on_abort);
  return true;
}

bool on_console_control(unsigned long control_type) {
  const std::optional<ControlKind> kind = kind_of(control_type);
  if (!kind) return false;
  ControlState& state = control_state();
  {
    // Queue and event change under one lock here and in take_control_events. Otherwise a reset
    // could follow a new push, and the main thread would sleep with a notification queued. The
    // lock ends before the wait below, since the main thread needs it to take the notification.
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.pending.push_back(*kind);
    SetEvent(state.pending_event);
  }
  if (*kind == ControlKind::kInterrupt || *kind == ControlKind::kBreak) return true;
  // The process ends when this returns: the main thread ends it first.
  if (WaitForSingleObject(state.released, kGraceMs) != WAIT_OBJECT_0) {
    give_back_console_now();
    ExitProcess(128 + kHangUpSignal);
  }
  return true;
}

void release_control_routines() { SetEvent(control_state().released); }

std::vector<ControlKind> take_control_events() {
  ControlState& state = control_state();
  const std::lock_guard<std::mutex> lock(state.mutex);
  ResetEvent(state.pending_event);
  std::vector<ControlKind> kinds;
  kinds.swap(state.pending);
  return kinds;
}

WaitOutcome wait_for(void* handle, int timeout_ms, bool watch_control) {
  // The notification first: it wins over input that keeps coming.
  HANDLE handles[2];
  DWORD count = 0;
  if (watch_control) handles[count++] = control_state().pending_event;
  if (handle != nullptr) handles[count++] = handle;
  const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  // WaitForMultipleObjects rejects a count of zero, so the time alone is slept through; with a
  // negative timeout this never returns.
  if (count == 0) {
    Sleep(timeout);
    return WaitOutcome::kTimeout;
  }
  const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeout);
  if (result == WAIT_TIMEOUT) return WaitOutcome::kTimeout;
  if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
    // The index alone does not tell which fired: `handle` is at 1 when control is watched, at 0
    // when not. A kControl result repeats until take_control_events resets the event.
    return handles[result - WAIT_OBJECT_0] == handle ? WaitOutcome::kReady : WaitOutcome::kControl;
  }
  return WaitOutcome::kFailed;
}

void set_console_give_back(void* input, void* output, const SavedConsole& saved) {
  ControlState& state = control_state();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.give_back = ConsoleGiveBack{true, static_cast<HANDLE>(input), static_cast<HANDLE>(output), saved};
}

void clear_console_give_back() {
  ControlState& state = control_state();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.give_back.armed = false;
}

void give_back_console_now() {
  ControlState& state = control_state();
  // A thread that crashed while holding the lock must not wait for itself.
  std::unique_lock<std::mutex> lock(state.mutex, std::try_to_lock);
  if (!lock.owns_lock() || !state.give_back.armed) return;
  // Disarmed before the console calls, so a later crash path finds nothing left to put back.
  state.give_back.armed = false;
  give_back_console(state.give_back);
}

}  // namespace veldrask::host::windows
