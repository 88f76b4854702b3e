// Console control notifications (Ctrl-C, Ctrl-Break, the console window
// closed, the user logging off, the system shutting down), and giving the
// console back at a crash.
//
// Windows calls the handler routine on a thread of its own. The routine only
// records the notification and sets an event; the waits of the main thread
// watch that event beside their own handle and hand the notification on
// there (windows_process.h). For close, logoff and shutdown Windows ends the
// process as soon as the routine returns, so the routine then waits for the
// main thread to end the process itself; when it has not within the grace
// time, the routine puts the console back and ends the process by the
// hang-up signal's status.
//
// This is the one place of the host with state shared between threads: the
// pending notifications, the event, and what a crash or the routine puts
// back. It lives in one object behind a mutex, created on first use.
#pragma once

#include <vector>

#include "host/windows/console_api.h"

namespace veldrask::host::windows {

enum class ControlKind { kInterrupt, kBreak, kClose, kLogoff, kShutdown };

// Registers the routine with the console and the crash handlers that put
// the console back (an unhandled exception, abort()). False when the event
// objects cannot be made. A process without a console gets no
// notifications, and runs all the same.
bool install_control_handlers();

// The routine, as Windows calls it with a CTRL_*_EVENT code; true when the
// code is one it handles. Reachable directly so that tests can call it the
// way Windows does, from another thread.
bool on_console_control(unsigned long control_type);

// Lets routines waiting on close, logoff or shutdown return instead of
// ending the process after the grace time (for callers that are not
// Windows; a real ending goes through ExitProcess, which stops them).
void release_control_routines();

// Notifications that arrived since the last call, oldest first.
std::vector<ControlKind> take_control_events();

enum class WaitOutcome {
  kReady,    // `handle` is signalled
  kControl,  // a control notification is waiting
  kTimeout,
  kFailed,  // the handle cannot be waited on
};

// Blocks until `handle` is signalled, `timeout_ms` passes (-1: no limit)
// or, when `watch_control`, a control notification arrives. A null handle
// waits for the notification or the time alone.
WaitOutcome wait_for(void* handle, int timeout_ms, bool watch_control);

// What a crash or the routine puts back on the console with the given
// handles, the input records still queued discarded with it; cleared once
// the program has put it back itself.
void set_console_give_back(void* input, void* output, const SavedConsole& saved);
void clear_console_give_back();
// Puts the recorded console state back, once; best effort, from any thread.
void give_back_console_now();

}  // namespace veldrask::host::windows
