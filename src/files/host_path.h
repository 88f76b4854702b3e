// Where a full file name lives on the host's file system.
#pragma once

#include <string>
#include <string_view>

#include "host/file_system.h"

namespace veldrask::files {

struct HostPath {
  std::string path;     // the host path to open or to create
  bool exists = false;  // the last part matched an entry of its folder
  int error = 0;        // an errno when the name cannot be placed at all
};

// Maps a full name onto a host path part by part. Drive C:'s root is the
// host's "/"; "\" and "/" both separate parts. Each part is looked up in its
// folder ignoring the case of a..z: exactly one match is that entry; of
// several, the one spelled exactly as the part, else the first in byte order.
// A last part that matches nothing keeps the full name's spelling, so a new
// file gets it. A missing folder, an empty part or another drive gives
// ENOTDIR ("path not found").
HostPath map_to_host_path(host::FileSystem& fs, std::string_view full_name);

}  // namespace veldrask::files
