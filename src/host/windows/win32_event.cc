/*
 * Holds an unnamed event, unset at first, from creation to closing; if creation fails, handle_ is
 * null and valid() is false.
 */
#include "host/windows/win32_event.h"

#include <windows.h>

namespace veldrask::host::windows {

Win32Event::Win32Event(bool manual_reset) : handle_(CreateEventW(nullptr, manual_reset, FALSE, nullptr)) {}

Win32Event::~Win32Event() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

void Win32Event::set() { SetEvent(handle_); }

void Win32Event::reset() { ResetEvent(handle_); }

}  // namespace veldrask::host::windows
