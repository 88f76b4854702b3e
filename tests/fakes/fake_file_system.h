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
// A temporary file has no name until it is published, as an unnamed file
// of a POSIX host; after use_named_temporaries() it is named ".NAME.N"
// beside NAME, N counting from 1. Symbolic links (add_link) are followed
// at the last part of a path, except by output_entry; hard links
// (add_hard_link) share one file.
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
  kOpen,      // open_for_reading, open_for_writing and open_for_update
  kCreate,    // create_temporary
  kRead,      // read and read_at
  kWrite,     // write and write_at
  kTruncate,  // cut_at
  kClose,     // close, and the close inside publish
  kStatus,    // status and output_entry
  kList,      // list_directory
  kCurrentDirectory,
  kDeviceQuery,  // is_character_device and size_of
  kRename,       // publish
  kRemove,
  kProperties,  // copy_properties
};
inline constexpr std::size_t kFsCallKinds = 13;

class FakeFileSystem final : public FileSystem {
 public:
  FakeFileSystem();
  ~FakeFileSystem() override;

  // Building the tree; missing parent folders are made (mode 0755).
  void add_directory(const std::string& path, unsigned mode = 0755);
  void add_file(const std::string& path, std::string_view contents = {}, unsigned mode = 0644);
  void add_character_device(const std::string& path);
  // A symbolic link at `path` to `target` (relative to the link's folder
  // unless it starts with "/"); the target need not exist.
  void add_link(const std::string& path, const std::string& target);
  // A second name for the existing file `existing`.
  void add_hard_link(const std::string& existing, const std::string& path);
  // The file belongs to another user: it is written in place, never
  // replaced.
  void set_foreign(const std::string& path);
  void set_mode(const std::string& path, unsigned mode);
  // A property of the file that copy_properties carries over with the mode.
  void set_attribute(const std::string& path, std::string_view value);
  void use_named_temporaries() { named_temporaries_ = true; }
  void set_working_directory(const std::string& path);
  // From now on the fake takes full names as its paths, as a Windows host
  // does ("C:\WORK\X.PAL" is "/WORK/X.PAL"), but minds the case of letters,
  // as a folder made case-sensitive on Windows does. A path on another
  // drive is a path not found, as on a drive that is not there.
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
  std::string attribute(const std::string& path) const;
  bool is_link(const std::string& path) const;
  // The names in a folder, in byte order.
  std::vector<std::string> names(const std::string& path) const;

  // Failures. `nth` counts calls of that kind from now on: 1 is the next.
  void fail(FsCall call, int nth, Fault error);
  // Every call of that kind from the nth on fails.
  void fail_from(FsCall call, int nth, Fault error);
  // The nth write call from now on takes at most `count` bytes.
  void short_write(int nth, std::size_t count);
  // The disk takes only `bytes` more bytes: a write that makes a file longer
  // by more is short, and one when none are left fails with
  // Fault::kNoSpace. Bytes written over a file's own bytes take no room.
  void limit_disk(std::size_t bytes);
  // At most `count` more files can be made (inodes); another gives
  // Fault::kNoSpace.
  void limit_new_files(std::size_t count);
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
  Result<Handle> open_for_update(const std::string& path) override;
  Result<OutputEntry> output_entry(const std::string& path) override;
  Result<Temporary> create_temporary(const std::string& path, bool private_mode) override;
  Fault copy_properties(Handle temporary, const std::string& from) override;
  Fault publish(const Temporary& temporary, const std::string& target, bool over_existing) override;
  Fault remove(const std::string& path) override;
  Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) override;
  Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override;
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  Fault cut_at(Handle handle, std::uint64_t size) override;
  Result<std::uint64_t> size_of(Handle handle) override;
  Fault close(Handle handle) override;
  Result<bool> is_character_device(Handle handle) override;

 private:
  struct Node;
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::size_t position = 0;
    bool reading = false;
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
  // The entry at `path`; a link at the last part is followed when
  // `follow` (as far as 40 links).
  Lookup look_up(const std::string& path, bool follow = true) const;
  std::shared_ptr<Node> make_path(const std::string& path);
  // Counts the call; a scripted failure's fault, or kNone.
  Fault enter(FsCall call);
  Result<Handle> open_node(const std::string& path, bool reading, bool writing);
  OpenFile* find_handle(Handle handle);
  // One name of `node` fewer; the last gives its room back once no handle
  // holds it.
  void drop_name(const std::shared_ptr<Node>& node);
  // Reads at `offset` (nothing from anything but a file); the count read.
  static std::size_t take_bytes(const OpenFile& file, std::size_t offset, std::span<std::uint8_t> buffer);
  // Writes at `offset` within the disk's room; the count taken.
  Result<std::size_t> put_bytes(OpenFile& file, std::size_t offset, std::span<const std::uint8_t> bytes);

  std::shared_ptr<Node> root_;
  std::vector<std::string> working_directory_;
  std::map<Handle, OpenFile> handles_;
  Handle next_handle_ = 3;
  int temporaries_made_ = 0;
  bool full_names_ = false;
  bool named_temporaries_ = false;
  std::array<int, kFsCallKinds> counts_{};
  std::vector<Failure> failures_;
  std::map<int, std::size_t> short_writes_;  // write call number -> bytes taken
  bool disk_limited_ = false;
  std::size_t disk_left_ = 0;
  std::size_t handle_limit_ = 1000;
  std::size_t new_files_left_ = 1000000;
  std::vector<std::size_t> write_sizes_;
};

}  // namespace veldrask::host
