// The file system of a POSIX host, on plain POSIX calls.
#pragma once

#include <memory>

#include "host/file_system.h"

namespace veldrask::host::posix {

std::unique_ptr<FileSystem> make_file_system();

}  // namespace veldrask::host::posix
