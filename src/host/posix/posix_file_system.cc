// The file system of the host, on plain POSIX calls. Interrupted calls are
// repeated; no call ever truncates a file on opening it, and none waits for
// another process.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/posix/posix_faults.h"
#include "host/posix/posix_file_system.h"

namespace veldrask::host::posix {
namespace {

Fault last_fault() { return fault_from_errno(errno); }

template <typename Call>
auto retry(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A read or write of a regular file, repeated when interrupted. The files
// are opened non-blocking (open_file), which a regular file ignores on the
// usual file systems; one that answers EAGAIN all the same (a lock, a file
// system of its own kind) has the flag taken off and the call made again,
// so that it waits as a plain read or write would.
template <typename Call>
ssize_t transfer(int fd, Call call) {
  for (bool blocking = false;;) {
    const ssize_t done = retry(call);
    if (done >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || blocking) return done;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    blocking = true;
  }
}

// Opens a regular file. Anything else (a FIFO, a socket, a device) is
// refused before a byte is read or written, and no open waits for a peer:
// the entry's kind is looked at first, so a device is not even opened, and
// the open itself is non-blocking, with its kind checked again on the
// descriptor in case the entry changed in between. A folder is refused as
// no file to read or write. The flag stays: see transfer().
Result<Handle> open_file(const std::string& path, int access) {
  struct stat st {};
  if (retry([&] { return stat(path.c_str(), &st); }) == 0 && !S_ISREG(st.st_mode)) {
    return {-1, S_ISDIR(st.st_mode) ? Fault::kAccessDenied : Fault::kNoDevice};
  }
  const int fd = retry([&] { return open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return {-1, last_fault()};
  Fault refused = Fault::kNone;
  if (fstat(fd, &st) != 0) {
    refused = last_fault();
  } else if (!S_ISREG(st.st_mode)) {
    refused = S_ISDIR(st.st_mode) ? Fault::kAccessDenied : Fault::kNoDevice;
  }
  if (refused == Fault::kNone) return {fd, Fault::kNone};
  ::close(fd);
  return {-1, refused};
}

// The folder part of a path, "/" at its end ("." for a bare name).
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

// A seed that another run, started at the same moment, does not share: the
// random bytes the kernel gives every program it starts, with the time
// (names that are taken anyway are tried again).
std::uint64_t& temporary_state() {
  static std::uint64_t state = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20);
    if (const auto* random = reinterpret_cast<const unsigned char*>(getauxval(AT_RANDOM)); random != nullptr) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, random, sizeof bytes);
      seed ^= bytes;
    } else {
      seed ^= static_cast<std::uint64_t>(getpid()) << 40;
    }
    return seed | 1;  // never 0, where xorshift would stay
  }();
  return state;
}

// A hidden name in the folder of `path`, made from its last part
// (temporary_name); the caller tries another when an entry has it.
std::string hidden_name_beside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  return folder_of(path) + temporary_name(base, temporary_state());
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISCHR(mode)) return EntryKind::kCharacterDevice;
  return EntryKind::kOther;
}

FileStatus status_of(const struct stat& st) { return {kind_of(st.st_mode), (st.st_mode & 0222) == 0}; }

// Unnamed files (O_TMPFILE) are used only where they can be given a name
// later by every runner: through /proc/self/fd, or with AT_EMPTY_PATH by one
// who may (the superuser; any owner on newer kernels).
bool unnamed_files_can_be_linked() {
  static const bool can = access("/proc/self/fd", X_OK) == 0 || geteuid() == 0;
  return can;
}

// Gives the unnamed file open on `fd` the name `path`.
int link_unnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT && errno != EACCES && errno != EPERM) return -1;
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

// Renames without replacing an entry that exists; where the file system
// cannot tell, a plain rename.
int rename_new(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return ::rename(from.c_str(), to.c_str());
}

// Each "\0"-ended name of a list of extended attributes.
std::vector<std::string> split_names(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end =
        std::find(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(), '\0') - list.begin();
    names.emplace_back(list.data() + start, end - start);
    start = end + 1;
  }
  return names;
}

// The names of the extended attributes (an ACL among them) that `list`
// gives, a call of the listxattr kind for a path or a descriptor; none where
// the file system keeps none. Asked once into a buffer of the usual size;
// only a longer list is asked for its size.
template <typename List>
Result<std::vector<std::string>> attribute_names(List list) {
  std::vector<char> buffer(1024);
  ssize_t got = list(buffer.data(), buffer.size());
  while (got < 0 && errno == ERANGE) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) break;
    // Never a buffer of 0, which would ask for the size again.
    buffer.resize(std::max<std::size_t>(static_cast<std::size_t>(size), 1));
    got = list(buffer.data(), buffer.size());
  }
  if (got < 0) return {{}, errno == ENOTSUP || errno == ENOSYS ? Fault::kNone : fault_from_errno(errno)};
  buffer.resize(static_cast<std::size_t>(got));
  return {split_names(buffer), Fault::kNone};
}

// Copies every extended attribute of `from` onto `fd` and drops those the
// file on `fd` got that `from` lacks (an ACL inherited from the folder).
Fault copy_attributes(int fd, const std::string& from) {
  const Result<std::vector<std::string>> wanted =
      attribute_names([&](char* list, std::size_t size) { return llistxattr(from.c_str(), list, size); });
  if (!wanted.ok()) return wanted.error;
  for (const std::string& name : wanted.value) {
    std::vector<char> value;
    ssize_t size = 0;
    do {
      size = lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
      if (size < 0) return fault_from_errno(errno);
      value.resize(static_cast<std::size_t>(size));
      size = lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
    } while (size < 0 && errno == ERANGE);
    if (size < 0) return fault_from_errno(errno);
    if (fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) return Fault::kAccessDenied;
  }
  const Result<std::vector<std::string>> own =
      attribute_names([fd](char* list, std::size_t size) { return flistxattr(fd, list, size); });
  if (!own.ok()) return own.error;
  for (const std::string& name : own.value) {
    if (std::find(wanted.value.begin(), wanted.value.end(), name) != wanted.value.end()) continue;
    if (fremovexattr(fd, name.c_str()) != 0) return Fault::kAccessDenied;
  }
  return Fault::kNone;
}

class PosixFileSystem final : public FileSystem {
 public:
  // Drive C: is the whole file system; its current directory is the
  // working directory. It is read once for each name: current_directory(),
  // which a relative name's full form starts from, reads it, and
  // working_directory(), asked while that name is mapped onto the host,
  // answers from that reading.
  Result<std::string> current_directory(char drive) override {
    if (drive != 'C') return {{}, Fault::kNoDevice};
    Result<std::string> working = read_working_directory();
    read_working_ = working.ok();
    if (!working.ok()) return {{}, working.error};
    last_working_ = std::move(working.value);
    return {full_name_directory(last_working_), Fault::kNone};
  }

  Result<std::string> working_directory() override {
    if (read_working_) return {last_working_, Fault::kNone};
    return read_working_directory();
  }

  // The entries are read straight into a buffer on the stack: a directory
  // stream of the C library would take 32 KiB of the heap, and touch its
  // pages, for a folder of a few palettes.
  Result<std::vector<std::string>> list_directory(const std::string& path) override {
    const int fd = retry([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return {{}, last_fault()};
    std::vector<std::string> names;
    alignas(dirent64) char buffer[4096];
    for (;;) {
      const ssize_t got = retry([&] { return getdents64(fd, buffer, sizeof buffer); });
      if (got <= 0) {
        const Fault failed = got < 0 ? last_fault() : Fault::kNone;
        ::close(fd);
        if (failed != Fault::kNone) return {{}, failed};
        return {std::move(names), Fault::kNone};
      }
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
      }
    }
  }

  Result<FileStatus> status(const std::string& path) override {
    struct stat st {};
    if (retry([&] { return stat(path.c_str(), &st); }) != 0) return {{}, last_fault()};
    return {status_of(st), Fault::kNone};
  }

  Result<Handle> open_for_reading(const std::string& path) override { return regular(open_file(path, O_RDONLY)); }

  Result<Handle> open_for_writing(const std::string& path) override { return regular(open_file(path, O_WRONLY)); }

  Result<Handle> open_for_update(const std::string& path) override { return regular(open_file(path, O_RDWR)); }

  Result<OutputEntry> output_entry(const std::string& path) override {
    struct stat own {};
    if (retry([&] { return lstat(path.c_str(), &own); }) != 0) {
      if (errno == ENOENT) return {};
      return {{}, last_fault()};
    }
    OutputEntry entry;
    entry.exists = true;
    entry.target = status_of(own);
    if (S_ISLNK(own.st_mode)) {
      struct stat target {};
      if (retry([&] { return stat(path.c_str(), &target); }) == 0) {
        entry.target = status_of(target);
      } else if (errno == ENOENT) {
        entry.dangling = true;
      } else {
        return {{}, last_fault()};
      }
    }
    entry.replaceable = S_ISREG(own.st_mode) && own.st_nlink == 1 && own.st_uid == geteuid();
    return {entry, Fault::kNone};
  }

  Result<Temporary> create_temporary(const std::string& path, bool private_mode) override {
    const mode_t mode = private_mode ? 0600 : 0666;
    const std::string folder = folder_of(path);
    if (unnamed_files_can_be_linked()) {
      const int fd = retry([&] { return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
      if (fd >= 0) return {{regular(fd), {}}, Fault::kNone};
      // A file system without unnamed files (or a kernel that predates
      // them) gets a named one.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {{}, last_fault()};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = hidden_name_beside(path);
      const int fd =
          retry([&] { return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); });
      if (fd >= 0) return {{regular(fd), name}, Fault::kNone};
      if (errno != EEXIST) return {{}, last_fault()};
    }
    return {{}, Fault::kExists};
  }

  // Owner and group first: changing them clears the set-ID bits, which the
  // mode then puts back; the ACL, an extended attribute, sets the group
  // bits from its mask. What the file ends with is compared with the old.
  Fault copy_properties(Handle temporary, const std::string& from) override {
    struct stat old {};
    struct stat now {};
    if (retry([&] { return lstat(from.c_str(), &old); }) != 0 || fstat(temporary, &now) != 0) return last_fault();
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(temporary, old.st_uid, old.st_gid) != 0) {
      return errno == EPERM || errno == EINVAL ? Fault::kAccessDenied : last_fault();
    }
    if (fchmod(temporary, old.st_mode & 07777) != 0) {
      return errno == EPERM ? Fault::kAccessDenied : last_fault();
    }
    if (const Fault copied = copy_attributes(temporary, from); copied != Fault::kNone) return copied;
    if (fstat(temporary, &now) != 0) return last_fault();
    const bool same =
        now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
    return same ? Fault::kNone : Fault::kAccessDenied;
  }

  Fault publish(const Temporary& temporary, const std::string& target, bool over_existing) override {
    if (!temporary.path.empty()) return publish_named(temporary, target, over_existing);
    if (!over_existing) {
      if (link_unnamed(temporary.handle, target) != 0) return close_after(temporary.handle, last_fault());
      if (const Fault closed = close(temporary.handle); closed != Fault::kNone) return remove_after(target, closed);
      return Fault::kNone;
    }
    // No call puts an unnamed file over another: it gets a hidden name
    // first, for the one step of the rename.
    std::string name;
    for (int attempt = 0;; ++attempt) {
      name = hidden_name_beside(target);
      if (link_unnamed(temporary.handle, name) == 0) break;
      if (errno != EEXIST || attempt == 99) return close_after(temporary.handle, last_fault());
    }
    // Renamed at once, so that a run killed outright leaves the hidden name
    // for the length of one call; unnamed files are local, whose close
    // reports nothing late.
    if (::rename(name.c_str(), target.c_str()) != 0) {
      return close_after(temporary.handle, remove_after(name, last_fault()));
    }
    return close(temporary.handle);
  }

  Fault remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? Fault::kNone : last_fault(); }

  Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) override {
    const ssize_t got = transfer(handle, [&] { return ::read(handle, buffer.data(), buffer.size()); });
    if (got < 0) return {0, last_fault()};
    return {static_cast<std::size_t>(got), Fault::kNone};
  }

  Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override {
    const ssize_t put = transfer(handle, [&] { return ::write(handle, bytes.data(), bytes.size()); });
    if (put < 0) return {0, last_fault()};
    return {static_cast<std::size_t>(put), Fault::kNone};
  }

  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    const ssize_t got =
        transfer(handle, [&] { return ::pread(handle, buffer.data(), buffer.size(), static_cast<off_t>(offset)); });
    if (got < 0) return {0, last_fault()};
    return {static_cast<std::size_t>(got), Fault::kNone};
  }

  Result<std::size_t> write_at(Handle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    const ssize_t put =
        transfer(handle, [&] { return ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
    if (put < 0) return {0, last_fault()};
    return {static_cast<std::size_t>(put), Fault::kNone};
  }

  Fault cut_at(Handle handle, std::uint64_t size) override {
    if (retry([&] { return ftruncate(handle, static_cast<off_t>(size)); }) != 0) return last_fault();
    return Fault::kNone;
  }

  Result<std::uint64_t> size_of(Handle handle) override {
    struct stat st {};
    if (fstat(handle, &st) != 0) return {0, last_fault()};
    return {static_cast<std::uint64_t>(st.st_size), Fault::kNone};
  }

  Fault close(Handle handle) override {
    std::erase(regular_, handle);
    // The descriptor is gone after close even when it reports EINTR, so the
    // call is never repeated.
    if (::close(handle) == 0 || errno == EINTR) return Fault::kNone;
    return last_fault();
  }

  Result<bool> is_character_device(Handle handle) override {
    if (std::find(regular_.begin(), regular_.end(), handle) != regular_.end()) return {false, Fault::kNone};
    struct stat st {};
    if (fstat(handle, &st) != 0) return {false, last_fault()};
    return {S_ISCHR(st.st_mode), Fault::kNone};
  }

 private:
  // A named temporary: closed (where a delayed write may still fail), then
  // renamed.
  Fault publish_named(const Temporary& temporary, const std::string& target, bool over_existing) {
    if (const Fault closed = close(temporary.handle); closed != Fault::kNone)
      return remove_after(temporary.path, closed);
    const int renamed =
        over_existing ? ::rename(temporary.path.c_str(), target.c_str()) : rename_new(temporary.path, target);
    return renamed == 0 ? Fault::kNone : remove_after(temporary.path, last_fault());
  }

  Fault close_after(Handle handle, Fault fault) {
    close(handle);
    return fault;
  }

  static Fault remove_after(const std::string& path, Fault fault) {
    ::unlink(path.c_str());
    return fault;
  }

  static Result<std::string> read_working_directory() {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) != nullptr) return {here, Fault::kNone};
    std::vector<char> buffer(sizeof here);
    while (errno == ERANGE) {
      buffer.resize(buffer.size() * 2);
      if (getcwd(buffer.data(), buffer.size()) != nullptr) return {buffer.data(), Fault::kNone};
    }
    return {{}, last_fault()};
  }

  // A descriptor that open_file found, or a temporary made as, a regular
  // file: one until it is closed here, since a file's kind never changes.
  Result<Handle> regular(Result<Handle> opened) {
    if (opened.ok()) regular_.push_back(opened.value);
    return opened;
  }
  int regular(int fd) {
    regular_.push_back(fd);
    return fd;
  }

  std::vector<Handle> regular_;  // open descriptors known to be regular files
  std::string last_working_;     // as current_directory() last read it
  bool read_working_ = false;
};

}  // namespace

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<PosixFileSystem>(); }

}  // namespace veldrask::host::posix
