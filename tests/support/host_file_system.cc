/*
 * Chooses the Windows or the POSIX file system at compile time, so just one host's header is
 * included.
 */
#include "support/host_file_system.h"

#ifdef _WIN32
#include "host/windows/windows_file_system.h"
#else
#include "host/posix/posix_file_system.h"
#endif

namespace veldrask::testing {

std::unique_ptr<host::FileSystem> make_host_file_system() {
#ifdef _WIN32
  return host::windows::make_windows_file_system();
#else
  return host::posix::make_file_system();
#endif
}

}  // namespace veldrask::testing
