#include "host/windows/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/device_names.h"
#include "host/windows/wide_names.h"
#include "host/windows/win32_faults.h"

namespace veldrask::host::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one read or write call moves.
constexpr std::size_t kMaxTransfer = 1u << 30;

// True when `path` begins with a drive letter that names no drive. A name
// there is a path not found, as Windows reports it; Wine reports a missing
// file instead, so the drive is looked at first.
bool on_missing_drive(std::wstring_view path) {
  if (path.size() < 2 || path[1] != L':') return false;
  const std::wstring root{path[0], L':', L'\\'};
  return GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR;
}

// The UTF-16 path of a full name, or the fault that stops it being opened.
Result<std::wstring> wide_path(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return {{}, Fault::kPathNotFound};
  std::wstring wide = cp437_to_wide(path);
  if (on_missing_drive(wide)) return {{}, Fault::kPathNotFound};
  if (names_reserved_device(wide)) return {{}, Fault::kNoDevice};
  return {std::move(wide), Fault::kNone};
}

EntryKind kind_of(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::character_device;
  return EntryKind::regular;
}

// What GetFullPathNameW makes of `name`, however long.
std::optional<std::wstring> full_path_of(const std::wstring& name) {
  std::wstring buffer(MAX_PATH, L'\0');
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

// "X:\A\B\" as "A\B": no drive, no separator at either end.
std::optional<std::wstring_view> directory_parts(std::wstring_view full, wchar_t drive) {
  if (full.size() < 3 || (full[0] != drive && full[0] != drive + (L'a' - L'A')) || full[1] != L':' ||
      full[2] != L'\\') {
    return std::nullopt;
  }
  full.remove_prefix(3);
  while (!full.empty() && full.back() == L'\\') full.remove_suffix(1);
  return full;
}

// The folder parts of a full path of `drive`, in CP437 codes; nothing when
// the path is of another form or a character in it has no code.
std::optional<std::string> directory_in_codes(std::wstring_view full, wchar_t drive) {
  const std::optional<std::wstring_view> parts = directory_parts(full, drive);
  if (!parts) return std::nullopt;
  return wide_to_cp437(*parts);
}

// The short (8.3) form of an existing path; nothing where there is none.
std::optional<std::wstring> short_path_of(const std::wstring& path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring buffer(size, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  buffer.resize(length);
  return buffer;
}

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem() = default;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;
  ~WindowsFileSystem() override {
    for (HANDLE handle : handles_) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }

  bool takes_full_names() const override { return true; }

  // The drive of the process's current directory; C: for one on a network
  // share (\\server\share), which has no letter.
  char current_drive() override {
    std::wstring here(GetCurrentDirectoryW(0, nullptr), L'\0');
    if (here.size() < 3 || GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data()) < 2 || here[1] != L':') {
      return 'C';
    }
    const wchar_t letter = here[0] & ~0x20;  // a..z as A..Z
    return letter >= L'A' && letter <= L'Z' ? static_cast<char>(letter) : 'C';
  }

  Result<std::string> current_directory(char drive) override {
    if (drive < 'A' || drive > 'Z') return {{}, Fault::kNoDevice};
    const std::wstring root{static_cast<wchar_t>(drive), L':', L'\\'};
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return {{}, Fault::kNoDevice};
    // "X:" alone names the current directory Windows keeps for the drive.
    const std::optional<std::wstring> full = full_path_of(root.substr(0, 2));
    if (!full) return {{}, last_fault()};
    std::optional<std::string> parts = directory_in_codes(*full, static_cast<wchar_t>(drive));
    // A folder named with characters that have no code (Cyrillic, CJK ...)
    // is named by its short name, where the volume keeps short names.
    if (!parts) {
      if (const std::optional<std::wstring> short_path = short_path_of(*full)) {
        parts = directory_in_codes(*short_path, static_cast<wchar_t>(drive));
      }
    }
    if (!parts) return {{}, Fault::kPathNotFound};
    return {std::move(*parts), Fault::kNone};
  }

  Result<std::vector<std::string>> list_directory(const std::string& path) override {
    Result<std::wstring> folder = wide_path(path);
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

  Fault create_file(const std::string& path) override {
    const Result<std::wstring> wide = wide_path(path);
    if (!wide.ok()) return wide.error;
    const HANDLE handle =
        CreateFileW(wide.value.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_fault();
    return CloseHandle(handle) ? Fault::kNone : last_fault();
  }

  Result<std::size_t> read(Handle handle, std::span<std::uint8_t> buffer) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {0, Fault::kBadHandle};
    DWORD got = 0;
    const auto size = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    if (!ReadFile(file, buffer.data(), size, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return {0, Fault::kNone};
      return {0, fault_of_win32_error(error)};
    }
    return {got, Fault::kNone};
  }

  Result<std::size_t> write(Handle handle, std::span<const std::uint8_t> bytes) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {0, Fault::kBadHandle};
    DWORD put = 0;
    const auto size = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    // A disk that took part of the bytes before failing gives a short count.
    if (!WriteFile(file, bytes.data(), size, &put, nullptr) && put == 0) return {0, last_fault()};
    return {put, Fault::kNone};
  }

  Fault truncate_here(Handle handle) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return Fault::kBadHandle;
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) return last_fault();
    // A file that already ends here (a new one) needs no cut.
    if (GetFileSizeEx(file, &size) && size.QuadPart == position.QuadPart) return Fault::kNone;
    return SetEndOfFile(file) ? Fault::kNone : last_fault();
  }

  Fault close(Handle handle) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return Fault::kBadHandle;
    handles_[static_cast<std::size_t>(handle)] = INVALID_HANDLE_VALUE;
    return CloseHandle(file) ? Fault::kNone : last_fault();
  }

  Result<bool> is_character_device(Handle handle) override {
    const HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return {false, Fault::kBadHandle};
    return {GetFileType(file) != FILE_TYPE_DISK, Fault::kNone};
  }

 private:
  Result<Handle> open(const std::string& path, DWORD access) {
    const Result<std::wstring> wide = wide_path(path);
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

  HANDLE handle_of(Handle handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return INVALID_HANDLE_VALUE;
    return handles_[static_cast<std::size_t>(handle)];
  }

  std::vector<HANDLE> handles_;
};

}  // namespace

std::unique_ptr<FileSystem> make_windows_file_system() { return std::make_unique<WindowsFileSystem>(); }

}  // namespace veldrask::host::windows

namespace veldrask::host {

std::unique_ptr<FileSystem> make_host_file_system() { return windows::make_windows_file_system(); }

}  // namespace veldrask::host
