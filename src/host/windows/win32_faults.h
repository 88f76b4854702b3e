// Win32 error codes (GetLastError) as the faults of the file system.
#pragma once

#include "host/file_system.h"

namespace veldrask::host::windows {

// The fault for an error code; codes not in the table are Fault::kOther.
Fault fault_of_win32_error(unsigned long error);

// The fault for the calling thread's last error.
Fault last_fault();

}  // namespace veldrask::host::windows
