// The host's file system as the file layer needs it. Every call answers with
// a value or an errno; nothing here raises numbered errors. The real
// implementation uses POSIX calls; FakeFileSystem (fake_file_system.h) keeps
// files in memory and can fail chosen calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace veldrask::host {

template <typename T>
struct Result {
  T value{};
  int error = 0;   // 0 on success, else an errno value
  bool ok() const { return error == 0; }
};

enum class EntryKind { regular, directory, character_device, other };

struct FileStatus {
  EntryKind kind = EntryKind::regular;
  bool writable_by_anyone = true;   // some write bit set in the mode
};

using Handle = int;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The working directory as an absolute host path ("/" separated).
  virtual Result<std::string> current_directory() = 0;
  // The names in a directory, "." and ".." left out.
  virtual Result<std::vector<std::string>> list_directory(const std::string& path) = 0;
  virtual Result<FileStatus> status(const std::string& path) = 0;

  // An existing file, read only.
  virtual Result<Handle> open_for_reading(const std::string& path) = 0;
  // An existing file, write only, its contents kept.
  virtual Result<Handle> open_for_writing(const std::string& path) = 0;
  // A new, empty file (fails with EEXIST when it exists), closed again.
  virtual int create_file(const std::string& path) = 0;

  // One read call: up to buffer.size() bytes; 0 at the end of the file.
  virtual Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) = 0;
  // One write call; the count may be short (a full disk).
  virtual Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) = 0;
  // Cuts the file at the handle's current position.
  virtual int truncate_here(Handle handle) = 0;
  virtual int close(Handle handle) = 0;
  // Whether the handle is a character device rather than a disk file.
  virtual Result<bool> is_character_device(Handle handle) = 0;
};

std::unique_ptr<FileSystem> make_posix_file_system();

}  // namespace veldrask::host
