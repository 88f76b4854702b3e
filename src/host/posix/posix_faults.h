// errno values as the host's faults.
#pragma once

#include "host/file_system.h"

namespace veldrask::host::posix {

Fault fault_from_errno(int errno_value);

}  // namespace veldrask::host::posix
