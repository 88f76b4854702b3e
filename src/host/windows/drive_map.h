// Drives and their current directories as full names see them.
//
// A lettered drive is Windows' own. A current folder without a letter (a
// network share, "\\server\share\dir", or "\\wsl$\distro\home") gets a letter
// of the run's own, the last one free from Z: down, whose root is the
// share's root: relative names, "..\" and "\" then behave as on a lettered
// drive, and host_path() turns the letter back into the share.
//
// A current directory is given in CP437 codes. Where its long form has a
// character without a code, or is so long that a name in it could pass the
// longest full name (kMaxFullNameLength), its short (8.3) form is given
// instead when the volume keeps one.
#pragma once

#include <optional>
#include <string>

#include "host/file_system.h"
#include "host/windows/path_api.h"

namespace veldrask::host::windows {

class DriveMap {
 public:
  explicit DriveMap(PathApi& api) : api_(api) {}

  char current_drive();
  // As FileSystem::current_directory: the parts, "\" between them.
  Result<std::string> current_directory(char drive);
  bool drive_exists(wchar_t letter);
  // The path Windows is given for the UTF-16 form of a full name.
  std::wstring host_path(const std::wstring& path) const;

 private:
  // The run's own letter for a current folder without one; 0 when it has one.
  wchar_t own_letter(const std::wstring& here);
  // The folder parts of `full` after its first `root_length` characters, in
  // codes, the short form taken where the long one will not do.
  std::optional<std::string> parts_in_codes(const std::wstring& full, std::size_t root_length);

  PathApi& api_;
  wchar_t letter_ = 0;  // the run's own letter, once given
  std::wstring root_;   // the share it stands for: "\\server\share"
};

// The length of the root of a path without a drive letter: "\\server\share"
// of "\\server\share\dir", "\\?\UNC\server\share" of its long form; 0 for
// any other path.
std::size_t network_root_length(std::wstring_view path);

}  // namespace veldrask::host::windows
