// A scoped temporary folder for tests that use the real file system, and a
// scoped change of the working directory into it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veldrask::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Whole-file helpers.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the folder's entries, sorted.
  std::vector<std::string> names() const;
  // Takes every write permission away: the read-only attribute on Windows.
  void make_read_only(const std::string& name) const;
  // Entries that are no files: a FIFO, and a socket nobody listens on
  // (POSIX hosts only: support/temp_dir_posix.cc).
  void make_fifo(const std::string& name) const;
  void make_socket(const std::string& name) const;

 private:
  std::string path_;
};

// Makes `folder` the working directory until the end of the scope.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& folder);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace veldrask::testing
