// The window's title during a run, and the wait that keeps a console of
// the program's own open at an ending.
//
// A program started from Explorer or a shortcut gets a console made for it,
// whose window closes the moment the program ends: an ending that has not
// waited for a key of its own (a refused palette, a start-up error, the text
// of --help) would flash by unread. hold_until_key() then waits for a key,
// the window's title saying so; the screen is left as it is. On a console
// that other processes share (the program started from cmd, PowerShell or a
// terminal's shell) it returns at once.
#pragma once

#include <string_view>

#include "host/windows/console_api.h"

namespace veldrask::host::windows {

inline constexpr std::wstring_view kRunTitle = L"VELDRASK";
inline constexpr std::wstring_view kHoldTitle = L"VELDRASK - press a key to close this window";

// True when no other process is attached to the console and its window
// closes with it.
bool console_is_own(ConsoleApi& api);

// On a console of the program's own whose input can be read: the title
// kHoldTitle, keys typed before dropped, then a wait for a key (a key going
// down that is not a modifier alone; Ctrl-C is a key here too), and the
// input mode and title put back. False when it did not wait.
bool hold_until_key(ConsoleApi& api);

}  // namespace veldrask::host::windows
