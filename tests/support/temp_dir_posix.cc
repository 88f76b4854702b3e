// The temporary folder's entries that only a POSIX host has.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/temp_dir.h"

namespace veldrask::testing {

// The process's umask can narrow the 0644, and a name that already exists makes this throw.
void TempDir::make_fifo(const std::string& name) const {
  if (mkfifo(file(name).c_str(), 0644) != 0) throw std::runtime_error("cannot make the FIFO " + file(name));
}

// Binding creates the entry in the folder. Closing the descriptor does not remove it, so a socket
// without a listener stays behind.
void TempDir::make_socket(const std::string& name) const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = file(name);
  // The `>=` keeps room for the terminating null: a 108-byte sun_path takes at most 107
  // characters.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  if (!bound) throw std::runtime_error("cannot make the socket " + path);
}

}  // namespace veldrask::testing
