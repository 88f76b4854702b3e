// The file system of the host the tests run on, for the tests whose point
// is the real disk.
#pragma once

#include <memory>

#include "host/file_system.h"

namespace veldrask::testing {

std::unique_ptr<host::FileSystem> make_host_file_system();

}  // namespace veldrask::testing
