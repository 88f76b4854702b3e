// A Win32 event object that closes itself: a waitable flag that one thread
// sets and another waits for (wait_for in console_control.h).
#pragma once

namespace veldrask::host::windows {

class Win32Event {
 public:
  // A manual-reset event stays set until reset; an auto-reset one is reset
  // by the wait that sees it.
  explicit Win32Event(bool manual_reset = true);
  ~Win32Event();
  Win32Event(const Win32Event&) = delete;
  Win32Event& operator=(const Win32Event&) = delete;

  bool valid() const { return handle_ != nullptr; }
  void set();
  void reset();
  void* handle() const { return handle_; }

 private:
  void* handle_;
};

}  // namespace veldrask::host::windows
