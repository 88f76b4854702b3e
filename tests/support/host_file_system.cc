/*
 * Forwards to the POSIX factory, so callers include no POSIX header themselves.
 */
#include "support/host_file_system.h"

#include "host/posix/posix_file_system.h"

namespace veldrask::testing {

std::unique_ptr<host::FileSystem> make_host_file_system() { return host::posix::make_file_system(); }

}  // namespace veldrask::testing
