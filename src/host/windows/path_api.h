// The calls that say where the process is and what a folder is called,
// behind an interface of their own, so that the mapping of drives can be
// tested against scripted answers. Paths are UTF-16, as Windows gives them;
// nothing here needs <windows.h>.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace veldrask::host::windows {

class PathApi {
 public:
  virtual ~PathApi() = default;
  // The process's current directory (GetCurrentDirectoryW): "C:\Users\x",
  // or a network folder without a letter ("\\server\share\dir").
  virtual std::optional<std::wstring> current_directory() = 0;
  // What a name such as "D:" becomes in full (GetFullPathNameW).
  virtual std::optional<std::wstring> full_path(const std::wstring& name) = 0;
  // The short (8.3) form of an existing path (GetShortPathNameW); nothing
  // where the volume keeps no short names.
  virtual std::optional<std::wstring> short_path(const std::wstring& path) = 0;
  // Whether a drive of that letter (A..Z) exists.
  virtual bool drive_exists(wchar_t letter) = 0;
};

std::unique_ptr<PathApi> make_kernel32_paths();

}  // namespace veldrask::host::windows
