#include "host/windows/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/windows/device_names.h"
#include "host/windows/drive_map.h"
#include "host/windows/wide_names.h"
#include "host/windows/win32_faults.h"

namespace veldrask::host::windows {
namespace {

// Without FILE_SHARE_DELETE, renaming or deleting a file would fail while a handle to it is open
// here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one read or write call moves.
constexpr std::size_t kMaxTransfer = 1u << 30;

// The directory bit is tested first, so an entry with both bits counts as a directory.
EntryKind kind_of(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kCharacterDevice;
  return EntryKind::kRegular;
}

class Kernel32Paths final : public PathApi {
 public:
  std::optional<std::wstring> current_directory() override {
    // Without a buffer the call returns the size needed, closing zero included: 8 for C:\WORK. The
    // second call returns the length without it, 7.
    std::wstring here(GetCurrentDirectoryW(0, nullptr), L'\0');
    if (here.empty()) return std::nullopt;
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data());
    // A length that does not fit means the directory changed to a longer one between the two
    // calls; the buffer then holds no path.
    if (length == 0 || length >= here.size()) return std::nullopt;
    here.resize(length);
    return here;
  }

  std::optional<std::wstring> full_path(const std::wstring& name) override {
    std::wstring buffer(MAX_PATH, L'\0');
    // A result below the buffer size is the length written; otherwise it is the size needed,
    // closing zero included. A full path of 300 characters returns 301 for the first buffer of
    // 260, and 300 on the second pass.
    for (;;) {
      const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
      if (length == 0) return std::nullopt;
      if (length < buffer.size()) {
        buffer.resize(length);
        return buffer;
      }
      buffer.resize(length);
    }
  }

  std::optional<std::wstring> short_path(const std::wstring& path) override {
    // This call only measures, closing zero included; zero is a failure, such as a path that does
    // not exist.
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring buffer(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    buffer.resize(length);
    return buffer;
  }

  bool drive_exists(wchar_t letter) override {
    const std::wstring root{letter, L':', L'\\'};
    // The root needs its closing backslash. A drive without a medium still has a type, so it
    // counts as existing.
    return GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
  }
};

// A seed that another run, started at the same moment, does not share.
std::uint64_t& temporary_state() {
  // Set once, at the first call. The shift keeps the tick count out of the low 20 bits, where a
  // process id below 1048576 lies, so that the two do not blur each other.
  static std::uint64_t state = (GetTickCount64() << 20) ^ GetCurrentProcessId() ^ 0x9E3779B97F4A7C15u;
  return state;
}

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem() : paths_(make_kernel32_paths()), drives_(*paths_) {}
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;
  ~WindowsFileSystem() override {
    for (HANDLE handle : handles_) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }

  bool takes_full_names() const override { return true; }

  char current_drive() override { return drives_.current_drive(); }

  Result<std::string> current_directory(char drive) override { return drives_.current_directory(drive); }

  Result<std::vector<std::string>> list_directory(const std::string& path) override {
    // A folder is a folder whatever its name: CON\ is the folder con.
    Result<std::wstring> folder = wide_path(path, false);
    if (!folder.ok()) return {{}, folder.error};
    if (folder.value.back() != L'\\' && folder.value.back() != L'/') folder.value.push_back(L'\\');
    folder.value.push_back(L'*');
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(folder.value.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return {};  // a root without entries
      return {{}, fault_of_win32_error(error)};
    }
    std::vector<std::string> names;
    do {
      const std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      // Names without a CP437 form are left out: no full name can reach them.
      if (std::optional<std::string> bytes = wide_to_cp437(name)) names.push_back(std::move(*bytes));
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return {{}, fault_of_win32_error(error)};
    return {std::move(names), Fault::kNone};
  }

  Result<FileStatus> status(const std::string& path) override {
    const Result<std::wstring> wide = wide_path(path);
    if (!wide.ok()) return {{}, wide.error};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide.value.c_str(), GetFileExInfoStandard, &data)) return {{}, last_fault()};
    const DWORD attributes = data.dwFileAttributes;
    return {FileStatus{kind_of(attributes), (attributes & FILE_ATTRIBUTE_READONLY) != 0}, Fault::kNone};
  }

  Result<Handle> open_for_reading(const std::string& path) override { return open(path, GENERIC_READ); }

  Result<Handle> open_for_writing(const std::string& path) override { return open(path, GENERIC_WRITE); }

  Result<Handle> open_for_update(const std::string& path) override { return open(path, GENERIC_READ | GENERIC_WRITE); }

  // A symbolic link or junction shows as a reparse point; under Wine a
  // link of the Unix host shows only in the path its file is found at.
  Result<OutputEntry> output_entry(const std::string& path) override {
    const Result<std::wstring> wide = wide_path(path);
    if (!wide.ok()) return {{}, wide.error};
    const DWORD attributes = GetFileAttributesW(wide.value.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return {};
      return {{}, fault_of_win32_error(error)};
    }
    OutputEntry entry;
    entry.exists = true;
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const HANDLE file =
        CreateFileW(wide.value.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (!reparse || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) {
        return {{}, fault_of_win32_error(error)};
      }
      entry.dangling = true;
      return {entry, Fault::kNone};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    const bool elsewhere = !reparse && found_elsewhere(file, wide.value);
    CloseHandle(file);
    if (!known) return {{}, last_fault()};
    const DWORD target = information.dwFileAttributes;
    entry.target = FileStatus{kind_of(target), (target & FILE_ATTRIBUTE_READONLY) != 0};
    entry.replaceable =
        !reparse && !elsewhere && information.nNumberOfLinks == 1 && entry.target.kind == EntryKind::kRegular;
    return {entry, Fault::kNone};
  }

  Result<Temporary> create_temporary(const std::string& path, bool private_mode) override {
    const Result<std::wstring> target = wide_path(path);
    if (!target.ok()) return {{}, target.error};
    // A file that replaces another takes its attributes but for read-only
    // (a read-only file is never replaced).
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD old = private_mode ? GetFileAttributesW(target.value.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      const DWORD kept = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (kept != 0) attributes = kept;
    }
    const std::size_t separator = path.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = folder + temporary_name(base, temporary_state());
      const Result<std::wstring> wide = wide_path(name);
      if (!wide.ok()) return {{}, wide.error};
      const HANDLE file =
          CreateFileW(wide.value.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, attributes, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        return {{}, fault_of_win32_error(error)};
      }
      return {{keep(file), name}, Fault::kNone};
    }
    return {{}, Fault::kExists};
  }

  // The attributes came with the temporary's creation; its ACL is the one
  // its folder gives, as the old file's was unless it was set by hand.
  Fault copy_properties(Handle, const std::string&) override { return Fault::kNone; }

  // Closed first, then put in the target's place in one step by
  // MoveFileExW, on the file systems Windows writes (NTFS, ReFS, SMB
  // shares). Another program that holds the old file open makes it refuse.
  Fault publish(const Temporary& temporary, const std::string& target, bool over_existing) override {
    const Result<std::wstring> source = wide_path(temporary.path);
    const Result<std::wstring> place = wide_path(target);
    const Fault closed = close(temporary.handle);
    Fault fault = !source.ok() ? source.error : !place.ok() ? place.error : closed;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (over_existing ? MOVEFILE_REPLACE_EXISTING : 0);
    if (fault == Fault::kNone && !MoveFileExW(source.value.c_str(), place.value.c_str(), flags)) fault = last_fault();
    if (fault != Fault::kNone && source.ok()) DeleteFileW(source.value.c_str());
    return fault;
  }

  Fault remove(const std::string& path) override {
    const Result<std::wstring> wide = wide_path(path);
    if (!wide.ok()) return wide.error;
    return DeleteFileW(wide.value.c_str()) ? Fault::kNone : last_fault();
  }

  Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) override {
    return read_once(handle, buffer, nullptr);
  }

  Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override {
    return write_once(handle, bytes, nullptr);
  }

  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    OVERLAPPED at = at_offset(offset);
    return read_once(handle, buffer, &at);
  }

  Result<std::size_t> write_at(Handle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    OVERLAPPED at = at_offset(offset);
    return write_once(handle, bytes, &at);
  }

  Fault cut_at(Handle handle, std::uint64_t size) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return Fault::kBadHandle;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) return last_fault();
    return SetEndOfFile(file) ? Fault::kNone : last_fault();
  }

  Result<std::uint64_t> size_of(Handle handle) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {0, Fault::kBadHandle};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return {0, last_fault()};
    return {static_cast<std::uint64_t>(size.QuadPart), Fault::kNone};
  }

  Fault close(Handle handle) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return Fault::kBadHandle;
    // The slot is freed before the handle is closed, so the destructor does not close it a second
    // time even if CloseHandle fails. The number may go to the next file opened.
    handles_[static_cast<std::size_t>(handle)] = INVALID_HANDLE_VALUE;
    return CloseHandle(file) ? Fault::kNone : last_fault();
  }

  Result<bool> is_character_device(Handle handle) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {false, Fault::kBadHandle};
    // Whatever is not a disk file gives true, pipes included.
    return {GetFileType(file) != FILE_TYPE_DISK, Fault::kNone};
  }

 private:
  // The UTF-16 path of a full name, or the fault that stops it being opened.
  // A name on a drive letter that names no drive is a path not found, as
  // Windows reports it; Wine reports a missing file instead, so the drive
  // is looked at first.
  // `a_file`: the last part names a file, which a device's name makes a
  // device; a folder's path is a folder whatever its name.
  Result<std::wstring> wide_path(const std::string& path, bool a_file = true) {
    if (path.empty() || path.find('\0') != std::string::npos) return {{}, Fault::kPathNotFound};
    const std::wstring wide = cp437_to_wide(path);
    if (wide.size() >= 2 && wide[1] == L':' && !drives_.drive_exists(wide[0])) return {{}, Fault::kPathNotFound};
    if (a_file && names_reserved_device(wide)) return {{}, Fault::kNoDevice};
    return {drives_.host_path(wide), Fault::kNone};
  }

  Result<Handle> open(const std::string& path, DWORD access) {
    const Result<std::wstring> wide = wide_path(path);
    // A failed open gives -1, which handle_of() refuses like any number outside the table.
    if (!wide.ok()) return {-1, wide.error};
    const HANDLE file =
        CreateFileW(wide.value.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {-1, last_fault()};
    // A pipe, a console or a port is no file to convert.
    if (GetFileType(file) != FILE_TYPE_DISK) {
      CloseHandle(file);
      return {-1, Fault::kNoDevice};
    }
    return {keep(file), Fault::kNone};
  }

  // One ReadFile call, at the handle's position or at `at`'s offset.
  Result<std::size_t> read_once(Handle handle, std::span<std::uint8_t> buffer, OVERLAPPED* at) {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {0, Fault::kBadHandle};
    DWORD got = 0;
    const auto size = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    if (!ReadFile(file, buffer.data(), size, &got, at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return {0, Fault::kNone};
      return {0, fault_of_win32_error(error)};
    }
    return {got, Fault::kNone};
  }

  // One WriteFile call, at the handle's position or at `at`'s offset. A disk
  // that took part of the bytes before failing gives a short count.
  Result<std::size_t> write_once(Handle handle, std::span<const std::uint8_t> bytes, OVERLAPPED* at) {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {0, Fault::kBadHandle};
    DWORD put = 0;
    const auto size = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!WriteFile(file, bytes.data(), size, &put, at) && put == 0) return {0, last_fault()};
    return {put, Fault::kNone};
  }

  static OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }

  // Whether the file open on `file` was found at another path than
  // `path` names (in its long form): a link of the host Wine runs on.
  static bool found_elsewhere(HANDLE file, const std::wstring& path) {
    std::wstring found(1024, L'\0');
    std::wstring named(1024, L'\0');
    const DWORD found_length = GetFinalPathNameByHandleW(file, found.data(), 1024, FILE_NAME_NORMALIZED);
    const DWORD named_length = GetLongPathNameW(path.c_str(), named.data(), 1024);
    if (found_length == 0 || found_length >= 1024 || named_length == 0 || named_length >= 1024) return false;
    found.resize(found_length);
    named.resize(named_length);
    for (const std::wstring_view prefix : {std::wstring_view(L"\\\\?\\UNC\\"), std::wstring_view(L"\\\\?\\")}) {
      if (found.rfind(prefix, 0) == 0) {
        found.replace(0, prefix.size(), prefix.size() > 4 ? L"\\\\" : L"");
        break;
      }
    }
    return !equal_ignoring_case<wchar_t>(found, named);
  }

  // The handle's number: the first free slot of the table.
  Handle keep(HANDLE file) {
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = file;
        return static_cast<Handle>(i);
      }
    }
    handles_.push_back(file);
    return static_cast<Handle>(handles_.size() - 1);
  }

  // Negative numbers, numbers past the end and closed ones all give INVALID_HANDLE_VALUE, so
  // callers need one test. The sign is tested before the cast, which would turn -1 into a huge
  // index.
  HANDLE handle_of(Handle handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return INVALID_HANDLE_VALUE;
    return handles_[static_cast<std::size_t>(handle)];
  }

  // Must stay declared before drives_, whose constructor is given *paths_: members are built in
  // order of declaration.
  std::unique_ptr<PathApi> paths_;
  DriveMap drives_;
  // Indexed by the caller's number; INVALID_HANDLE_VALUE marks a free slot. With 0, 1 and 2 open,
  // closing 1 makes 1 the next number given out.
  std::vector<HANDLE> handles_;
};

}  // namespace

std::unique_ptr<PathApi> make_kernel32_paths() { return std::make_unique<Kernel32Paths>(); }

std::unique_ptr<FileSystem> make_windows_file_system() { return std::make_unique<WindowsFileSystem>(); }

}  // namespace veldrask::host::windows
