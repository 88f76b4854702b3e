// Where a full file name lives on the host's file system.
#pragma once

#include <string>
#include <string_view>

#include "host/file_system.h"

namespace veldrask::files {

struct HostPath {
  std::string path;     // the host path to open or to create
  bool exists = false;  // the last part matched an entry of its folder
  host::Fault error = host::Fault::kNone;  // set when the name cannot be placed at all
};

// Maps a full name onto a host path. A host that takes full names itself
// gets the name as it is. Otherwise the name is mapped part by part: drive
// C:'s root is the host's "/"; "\" and "/" both separate parts. Each part is
// looked up in its folder ignoring the case of a..z: exactly one match is
// that entry; of several, the one spelled exactly as the part, else the first
// in byte order. A last part that matches nothing keeps the full name's
// spelling, so a new file gets it. A missing folder, an empty part or another
// drive gives Fault::kPathNotFound.
HostPath map_to_host_path(host::FileSystem& fs, std::string_view full_name);

}  // namespace veldrask::files
