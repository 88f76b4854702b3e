// The console calls of ConsoleApi on the real console, through kernel32.
#pragma once

#include <memory>

#include "host/windows/console_api.h"

namespace veldrask::host::windows {

// A console drawn on through `output` (a console screen buffer handle) and
// read through `input` (a console input handle, or null when keys are not
// read here). `owns_output`: the output handle is closed with the object
// (one opened for the purpose, CONOUT$).
std::unique_ptr<ConsoleApi> make_kernel32_console(void* input, void* output, bool owns_output);

}  // namespace veldrask::host::windows
