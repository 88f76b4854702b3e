// The host's file system as the file layer needs it. Every call answers with
// a value or a Fault; nothing here raises numbered errors. Each host maps its
// own error codes onto the faults in one table; files/file_errors.cc maps a
// fault, at the step of the file layer that met it, onto its numbered error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldrask::host {

// Why a host call failed, in the terms the file layer tells apart.
enum class Fault {
  kNone = 0,
  kNotFound,          // no entry of that name
  kPathNotFound,      // a folder on the way is missing or no folder; a name too long
  kTooManyOpen,       // no handle left, in the process or in the system
  kAccessDenied,      // no permission; a folder where a file was wanted
  kSharingViolation,  // the file is in use in a way that excludes this one
  kLockViolation,     // a part of the file is locked by another process
  kNoSpace,           // the disk (or the user's quota) is full
  kTooLarge,          // the file would pass the size the host allows
  kExists,            // the entry exists already
  kNoMemory,
  kBadHandle,
  kInvalid,         // an argument the host refuses
  kWriteProtected,  // a read-only file system or medium
  kNoDevice,        // a device, or another entry that is no disk file; an unknown unit
  kNotReady,        // no medium in the drive
  kUnknownMedia,    // a medium of a kind the host cannot read
  kIoError,         // the device failed
  kOther,           // anything else
};

template <typename T>
struct Result {
  T value{};
  Fault error = Fault::kNone;
  bool ok() const { return error == Fault::kNone; }
};

enum class EntryKind { kRegular, kDirectory, kCharacterDevice, kOther };

struct FileStatus {
  EntryKind kind = EntryKind::kRegular;
  bool read_only = false;  // nobody may write to it (no write bit; the read-only attribute)
};

// An open file, as the host numbers it.
using Handle = int;

// A file made to be written and then put in the place of another.
struct Temporary {
  Handle handle = -1;  // open for writing
  std::string path;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // How full names (C:\WORK\SUNSET.PAL) become host paths. False: the host
  // has one drive, C:, whose root is the host's "/", and each part of a name
  // is looked up in its folder ignoring case (files/host_path.h). True: the
  // host takes a full name as its path (its own drive letters, case ignored
  // by the file system itself).
  virtual bool takes_full_names() const { return false; }
  // The drive of a name that names none (an upper-case letter). A host
  // without drive letters has C: alone.
  virtual char current_drive() { return 'C'; }
  // The current directory of `drive` (an upper-case letter) as the parts of
  // a full name: "\" between them, none at either end, empty for the root.
  // Fault::kNoDevice when the drive has no current directory.
  virtual Result<std::string> current_directory(char drive) = 0;
  // The host path of the current directory ("/home/user/pals"), for a host
  // that does not take full names: the part of a full name that came from
  // current_directory() is mapped back onto it whole, however its parts
  // are spelled. A host may answer with what its last current_directory()
  // call read: a name is mapped right after its full form was built.
  virtual Result<std::string> working_directory() { return {{}, Fault::kInvalid}; }
  // The names in a directory, "." and ".." left out.
  virtual Result<std::vector<std::string>> list_directory(const std::string& path) = 0;
  virtual Result<FileStatus> status(const std::string& path) = 0;

  // An existing file, read only.
  virtual Result<Handle> open_for_reading(const std::string& path) = 0;
  // An existing file, write only, its contents kept.
  virtual Result<Handle> open_for_writing(const std::string& path) = 0;
  // A new, empty file (Fault::kExists when it exists), closed again.
  virtual Fault create_file(const std::string& path) = 0;

  // What writing to `path` changes: the entry at the end of its symbolic
  // links (in the folder each link names). A path that is no link is itself.
  virtual Result<std::string> link_target(const std::string& path) = 0;
  // A new file in the folder of `path`, under a name no entry has, open for
  // writing. It gets the permission bits of `path` where that file exists,
  // else those any new file gets. Fault::kAccessDenied when the folder
  // allows no new entry.
  virtual Result<Temporary> create_temporary(const std::string& path) = 0;
  // Puts the closed file `from` in the place of `to` in one step: whoever
  // looks finds the old `to` or the new one, never neither, never a part.
  virtual Fault replace(const std::string& from, const std::string& to) = 0;
  virtual Fault remove(const std::string& path) = 0;

  // One read call: up to buffer.size() bytes; 0 at the end of the file.
  virtual Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) = 0;
  // One write call; the count may be short (a full disk).
  virtual Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) = 0;
  // Cuts the file at the handle's current position.
  virtual Fault truncate_here(Handle handle) = 0;
  virtual Fault close(Handle handle) = 0;
  // Whether the handle is a character device rather than a disk file.
  virtual Result<bool> is_character_device(Handle handle) = 0;
};

// A host path of "/"-separated parts ("/home/user/pals/") as the parts of a
// full name ("home\user\pals"), for hosts whose drive C: is their "/".
std::string full_name_directory(std::string_view host_path);

// The name of a temporary file beside the file `base` (a name, no folder):
// ".base." and six letters or digits drawn from `state`, which it advances.
std::string temporary_name(std::string_view base, std::uint64_t& state);

}  // namespace veldrask::host
