// The file system of the host, on plain POSIX calls. Interrupted calls are
// repeated; no call ever truncates a file on opening it, and none waits for
// another process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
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

// Opens a regular file. Anything else (a FIFO, a socket, a device) is
// refused before a byte is read or written, and no open waits for a peer:
// the entry's kind is looked at first, so a device is not even opened, and
// the open itself is non-blocking, with its kind checked again on the
// descriptor in case the entry changed in between. A folder is refused as
// no file to read or write.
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
  } else if (const int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    refused = last_fault();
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

// A seed that another run, started at the same moment, does not share.
std::uint64_t& temporary_state() {
  static std::uint64_t state = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                               (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                               (static_cast<std::uint64_t>(getpid()) << 40);
    return seed | 1;  // never 0, where xorshift would stay
  }();
  return state;
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISCHR(mode)) return EntryKind::kCharacterDevice;
  return EntryKind::kOther;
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
    return {FileStatus{kind_of(st.st_mode), (st.st_mode & 0222) == 0}, Fault::kNone};
  }

  Result<Handle> open_for_reading(const std::string& path) override { return open_file(path, O_RDONLY); }

  Result<Handle> open_for_writing(const std::string& path) override { return open_file(path, O_WRONLY); }

  Fault create_file(const std::string& path) override {
    const int fd = retry([&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0) return last_fault();
    return ::close(fd) == 0 || errno == EINTR ? Fault::kNone : last_fault();
  }

  Result<std::string> link_target(const std::string& path) override {
    std::string here = path;
    // As many links as the kernel itself follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
      struct stat st {};
      if (retry([&] { return lstat(here.c_str(), &st); }) != 0) {
        // Nothing there (yet): writing makes the entry at this name.
        if (errno == ENOENT) return {here, Fault::kNone};
        return {{}, last_fault()};
      }
      if (!S_ISLNK(st.st_mode)) return {here, Fault::kNone};
      std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t length = readlink(here.c_str(), buffer.data(), buffer.size());
      if (length < 0) return {{}, last_fault()};
      if (static_cast<std::size_t>(length) >= buffer.size()) continue;  // changed meanwhile: read it again
      const std::string target(buffer.data(), static_cast<std::size_t>(length));
      here = !target.empty() && target[0] == '/' ? target : folder_of(here) + target;
    }
    return {{}, Fault::kPathNotFound};
  }

  Result<Temporary> create_temporary(const std::string& path) override {
    struct stat st {};
    const bool replaces = retry([&] { return stat(path.c_str(), &st); }) == 0 && S_ISREG(st.st_mode);
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = folder_of(path) + temporary_name(base, temporary_state());
      // A new file gets 0666 less the mask, as any new file does; one that
      // replaces a file is private until it has that file's bits.
      const int fd = retry([&] {
        return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0666);
      });
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return {{}, last_fault()};
      }
      // A file system without modes (FAT) refuses; the bytes matter more.
      if (replaces) static_cast<void>(fchmod(fd, st.st_mode & 0777));
      return {{fd, name}, Fault::kNone};
    }
    return {{}, Fault::kExists};
  }

  Fault replace(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? Fault::kNone : last_fault();
  }

  Fault remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? Fault::kNone : last_fault(); }

  Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) override {
    const ssize_t got = retry([&] { return ::read(handle, buffer.data(), buffer.size()); });
    if (got < 0) return {0, last_fault()};
    return {static_cast<std::size_t>(got), Fault::kNone};
  }

  Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override {
    const ssize_t put = retry([&] { return ::write(handle, bytes.data(), bytes.size()); });
    if (put < 0) return {0, last_fault()};
    return {static_cast<std::size_t>(put), Fault::kNone};
  }

  Fault truncate_here(Handle handle) override {
    const off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0) return last_fault();
    // A file that already ends here needs no cut; a new, empty file is the
    // common case, and cutting costs a metadata update on some file systems.
    struct stat st {};
    if (fstat(handle, &st) == 0 && st.st_size == position) return Fault::kNone;
    if (retry([&] { return ftruncate(handle, position); }) != 0) return last_fault();
    return Fault::kNone;
  }

  Fault close(Handle handle) override {
    // The descriptor is gone after close even when it reports EINTR, so the
    // call is never repeated.
    if (::close(handle) == 0 || errno == EINTR) return Fault::kNone;
    return last_fault();
  }

  Result<bool> is_character_device(Handle handle) override {
    struct stat st {};
    if (fstat(handle, &st) != 0) return {false, last_fault()};
    return {S_ISCHR(st.st_mode), Fault::kNone};
  }

 private:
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

  std::string last_working_;  // as current_directory() last read it
  bool read_working_ = false;
};

}  // namespace

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<PosixFileSystem>(); }

}  // namespace veldrask::host::posix
