// What the waits of the console and of standard input need from the process:
// a wait that also wakes for control notifications, and somewhere to hand
// the notifications and other events to.
#pragma once

#include "host/events.h"
#include "host/pc_key.h"
#include "host/windows/console_control.h"

namespace veldrask::host::windows {

// Takes keys that arrive as control notifications (Ctrl-C under Wine,
// Ctrl-Break everywhere: the console sends it as a signal whatever its mode).
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void push_key(PcKey key) = 0;
};

class HostWaits {
 public:
  virtual ~HostWaits() = default;
  // wait_for(handle, timeout_ms, ...), watching control notifications while
  // something takes them (an event handler or a keyboard).
  virtual WaitOutcome wait(void* handle, int timeout_ms) = 0;
  // Hands the waiting notifications on: Ctrl-C and Ctrl-Break to the
  // keyboard as keys when there is one; the rest to the event handler as
  // requests to end the run. May throw (the handler ends the run).
  virtual void dispatch() = 0;
  // Hands an event a wait met to the handler; dropped when there is none.
  virtual void deliver(const Event& event) = 0;
  // The console that reads keys now (null: none).
  virtual void set_keyboard(KeySink* keyboard) = 0;
};

}  // namespace veldrask::host::windows
