// Where a full file name lives on the host's file system.
#pragma once

#include <string>
#include <string_view>

#include "files/files.h"
#include "host/file_system.h"

namespace veldrask::files {

struct HostPath {
  std::string path;                        // the host path to open or to create
  bool exists = false;                     // the last part matched an entry of its folder
  host::Fault error = host::Fault::kNone;  // set when the name cannot be placed at all
};

// Maps a full name onto a host path. An empty part (a doubled separator)
// gives Fault::kPathNotFound on every host.
//
// A host that takes full names gets the name as it is when that names an
// entry; otherwise (a folder of a file system that minds case) the name is
// looked up part by part as below, from its drive's root.
//
// Otherwise drive C:'s root is the host's "/", and "\" and "/" both separate
// parts. What the current directory wrote into the name is its host path,
// unchanged, so a "\" inside a folder's own name is no separator there; a
// ".." that ends inside such a folder's name gives Fault::kPathNotFound. Each
// part after that is looked up in its folder ignoring the case of a..z, a
// part ending in a dot ("PALS.") as the part without it. Of several matches,
// an entry of the kind the step needs comes first (a folder on the way, a
// file at the end); then the one spelled exactly as the part; then the first
// in byte order. A last part that matches nothing keeps the full name's
// spelling, so a new file gets it. A missing folder or another drive gives
// Fault::kPathNotFound.
//
// A folder is listed only where the rules need its other entries: when no
// entry has the part's exact spelling (and of the kind the step needs).
// With `listings`, a folder listed for an earlier name is not listed again.
HostPath map_to_host_path(host::FileSystem& fs, const FullFileName& full, FolderListings* listings = nullptr);

}  // namespace veldrask::files
