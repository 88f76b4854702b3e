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

// What stands at the name a file is to be written under, as the way of
// writing it depends on.
struct OutputEntry {
  bool exists = false;    // an entry has the name (a symbolic link whose target is missing too)
  bool dangling = false;  // a symbolic link whose target does not exist
  FileStatus target;      // what writing through the name reaches, when it exists and is not dangling
  // A regular file, no link, with this one name, owned by the runner:
  // another file renamed over it changes nothing but the bytes, once it has
  // the old one's properties (copy_properties).
  bool replaceable = false;
};

// The most characters a full name (C:\WORK\SUNSET.PAL) holds: the file
// layer refuses a longer one, and a host that names the current directory
// leaves room in it for a last part.
inline constexpr std::size_t kMaxFullNameLength = 129;

// An open file, as the host numbers it.
using Handle = int;

// A file made to be written and then given the name of another.
struct Temporary {
  Handle handle = -1;  // open for writing
  // Its hidden name beside the target; empty while the file has no name at
  // all (where the file system makes unnamed files).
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
  // An existing file, for reading and writing, its contents kept.
  virtual Result<Handle> open_for_update(const std::string& path) = 0;

  // What stands at `path`, its last part not followed when it is a link.
  // A missing entry is an answer (exists false), not a fault.
  virtual Result<OutputEntry> output_entry(const std::string& path) = 0;
  // A new file in the folder of `path`, open for writing: without a name
  // where the file system allows that (so nothing is left if the process
  // dies), else under a hidden name no entry has. `private_mode`: readable
  // and writable by its owner alone until copy_properties, for a file that
  // is to replace another; else the permissions any new file gets.
  // Fault::kAccessDenied when the folder allows no new entry.
  virtual Result<Temporary> create_temporary(const std::string& path, bool private_mode) = 0;
  // Puts the properties of the file `from` on the open temporary: owner,
  // group, permission bits (set-user-ID, set-group-ID and sticky included),
  // access control lists and extended attributes. Fault::kAccessDenied when
  // any of them cannot be carried over (the temporary may then hold a part).
  virtual Fault copy_properties(Handle temporary, const std::string& from) = 0;
  // Gives the written temporary the name `target` in one step and closes
  // it: whoever looks finds the old `target` or the new file, never neither,
  // never a part. `over_existing` false: Fault::kExists when `target` has
  // come into being meanwhile. Whatever fails, the handle is closed and the
  // temporary keeps no name.
  virtual Fault publish(const Temporary& temporary, const std::string& target, bool over_existing) = 0;
  virtual Fault remove(const std::string& path) = 0;

  // One read call: up to buffer.size() bytes; 0 at the end of the file.
  virtual Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) = 0;
  // One write call; the count may be short (a full disk).
  virtual Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) = 0;
  // Reads and writes at `offset`, one call each, as read and write do. A
  // handle is used either in order (read, write) or at offsets (read_at,
  // write_at, cut_at), never both: the hosts differ in where read and write
  // go after a call at an offset.
  virtual Result<std::size_t> read_at(Handle handle, std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  virtual Result<std::size_t> write_at(Handle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Makes the file `size` bytes long.
  virtual Fault cut_at(Handle handle, std::uint64_t size) = 0;
  virtual Result<std::uint64_t> size_of(Handle handle) = 0;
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
