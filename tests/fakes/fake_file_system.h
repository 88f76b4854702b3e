// An in-memory file system for tests and fuzz targets: a tree of folders,
// files and character devices with mode bits, a working directory, and calls
// that can be made to fail.
//
//   FakeFileSystem fs;                       // "/" is the working directory
//   fs.add_file("/WORK/sunset.pal", "JASC-PAL\r\n");
//   fs.set_working_directory("/WORK");
//   fs.fail(FsCall::kWrite, 2, Fault::kIoError);   // the second write from now fails
//   fs.limit_disk(600);                      // the disk takes 600 more bytes
//   ... fs.contents("/WORK/SUNSET.BPA"), fs.write_sizes(), fs.calls(FsCall::kTruncate)
//
// A temporary file is named ".NAME.N" beside NAME, N counting from 1.
//
// Permissions are not enforced (the fake acts like a superuser): a file
// without write bits opens for writing, as it would for root. Paths are
// absolute or relative to the working directory; "." and ".." parts are
// followed.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace veldrask::host {

enum class FsCall {
  kOpen,    // open_for_reading and open_for_writing
  kCreate,  // create_file and create_temporary
  kRead,
  kWrite,
  kTruncate,  // truncate_here
  kClose,
  kStatus,
  kList,  // list_directory
  kCurrentDirectory,
  kDeviceQuery,  // is_character_device
  kRename,       // replace
  kRemove,
};
inline constexpr std::size_t kFsCallKinds = 12;

class FakeFileSystem final : public FileSystem {
 public:
  FakeFileSystem();
  ~FakeFileSystem() override;

  // Building the tree; missing parent folders are made (mode 0755).
  void add_directory(const std::string& path, unsigned mode = 0755);
  void add_file(const std::string& path, std::string_view contents = {}, unsigned mode = 0644);
  void add_character_device(const std::string& path);
  void set_mode(const std::string& path, unsigned mode);
  void set_working_directory(const std::string& path);
  // From now on the fake takes full names as its paths, as a Windows host
  // does ("C:\WORK\X.PAL" is "/WORK/X.PAL"), but minds the case of letters,
  // as a folder made case-sensitive on Windows does.
  void take_full_names() { full_names_ = true; }

  // Inspection.
  bool exists(const std::string& path) const;
  // A file's bytes; empty for anything that is not a file.
  std::string contents(const std::string& path) const;
  int calls(FsCall call) const { return counts_[static_cast<std::size_t>(call)]; }
  // The size asked for by every write call so far, in order.
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  std::size_t open_handles() const { return handles_.size(); }
  unsigned mode(const std::string& path) const;
  // The names in a folder, in byte order.
  std::vector<std::string> names(const std::string& path) const;

  // Failures. `nth` counts calls of that kind from now on: 1 is the next.
  void fail(FsCall call, int nth, Fault error);
  // Every call of that kind from the nth on fails.
  void fail_from(FsCall call, int nth, Fault error);
  // The nth write call from now on takes at most `count` bytes.
  void short_write(int nth, std::size_t count);
  // The disk takes only `bytes` more bytes: a write beyond them is short, and
  // a write when none are left fails with Fault::kNoSpace.
  void limit_disk(std::size_t bytes);
  // At most `count` handles open at once; opening another gives
  // Fault::kTooManyOpen.
  void limit_handles(std::size_t count);

  // FileSystem.
  bool takes_full_names() const override { return full_names_; }
  // Drive C: only; its current directory is the working directory.
  Result<std::string> current_directory(char drive) override;
  Result<std::string> working_directory() override;
  Result<std::vector<std::string>> list_directory(const std::string& path) override;
  Result<FileStatus> status(const std::string& path) override;
  Result<Handle> open_for_reading(const std::string& path) override;
  Result<Handle> open_for_writing(const std::string& path) override;
  Fault create_file(const std::string& path) override;
  // No links here: every path is itself.
  Result<std::string> link_target(const std::string& path) override { return {path, Fault::kNone}; }
  Result<Temporary> create_temporary(const std::string& path) override;
  Fault replace(const std::string& from, const std::string& to) override;
  Fault remove(const std::string& path) override;
  Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) override;
  Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override;
  Fault truncate_here(Handle handle) override;
  Fault close(Handle handle) override;
  Result<bool> is_character_device(Handle handle) override;

 private:
  struct Node;
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::size_t position = 0;
    bool writing = false;
  };
  struct Failure {
    FsCall call;
    int first;  // the call number (1-based, counted from the start) it hits
    bool every_later;
    Fault error;
  };
  struct Lookup {
    std::shared_ptr<Node> node;    // the entry, or null
    std::shared_ptr<Node> parent;  // its folder, when that exists
    std::string name;              // the last part
    Fault error = Fault::kNone;    // set when the folder path is broken
  };

  std::vector<std::string> absolute_parts(const std::string& path) const;
  Lookup look_up(const std::string& path) const;
  std::shared_ptr<Node> make_path(const std::string& path);
  // Counts the call; a scripted failure's fault, or kNone.
  Fault enter(FsCall call);
  Result<Handle> open_node(const std::string& path, bool writing);
  OpenFile* find_handle(Handle handle);

  std::shared_ptr<Node> root_;
  std::vector<std::string> working_directory_;
  std::map<Handle, OpenFile> handles_;
  Handle next_handle_ = 3;
  int temporaries_made_ = 0;
  bool full_names_ = false;
  std::array<int, kFsCallKinds> counts_{};
  std::vector<Failure> failures_;
  std::map<int, std::size_t> short_writes_;  // write call number -> bytes taken
  bool disk_limited_ = false;
  std::size_t disk_left_ = 0;
  std::size_t handle_limit_ = 1000;
  std::vector<std::size_t> write_sizes_;
};

}  // namespace veldrask::host
