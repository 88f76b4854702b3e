// The POSIX host's file system, for the tests above the host whose point is
// the real disk (file modes, links, FIFOs, size limits).
#pragma once

#include <memory>

#include "host/file_system.h"

namespace veldrask::testing {

std::unique_ptr<host::FileSystem> make_host_file_system();

}  // namespace veldrask::testing
