#include "host/windows/drive_map.h"

#include <algorithm>

#include "host/ascii.h"
#include "host/windows/wide_names.h"

namespace veldrask::host::windows {
namespace {

// The last part of a full name holds at most 12 characters (8.3).
constexpr std::size_t kLongestLastPart = 12;

bool is_letter(wchar_t c) { return to_upper(c) >= L'A' && to_upper(c) <= L'Z'; }

// "\\?\C:\x" as "C:\x".
std::wstring_view without_long_prefix(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\") && path.size() >= 6 && is_letter(path[4]) && path[5] == L':') path.remove_prefix(4);
  return path;
}

// The parts after the root, without a separator at either end.
std::wstring_view parts_after(std::wstring_view path, std::size_t root_length) {
  path.remove_prefix(std::min(root_length, path.size()));
  while (!path.empty() && path.front() == L'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

}  // namespace

std::size_t network_root_length(std::wstring_view path) {
  std::size_t start = 0;
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    start = 8;
  } else if (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\") && !path.starts_with(L"\\\\.\\")) {
    start = 2;
  } else {
    return 0;
  }
  const std::size_t server_end = path.find(L'\\', start);
  if (server_end == std::wstring_view::npos || server_end == start) return 0;
  const std::size_t share_end = std::min(path.find(L'\\', server_end + 1), path.size());
  return share_end > server_end + 1 ? share_end : 0;
}

wchar_t DriveMap::own_letter(const std::wstring& here) {
  const std::size_t root = network_root_length(here);
  if (root == 0) return 0;
  if (letter_ == 0) {
    for (wchar_t letter = L'Z'; letter >= L'D' && letter_ == 0; --letter) {
      if (!api_.drive_exists(letter)) letter_ = letter;
    }
    if (letter_ == 0) return 0;
  }
  root_ = here.substr(0, root);
  return letter_;
}

char DriveMap::current_drive() {
  const std::optional<std::wstring> here = api_.current_directory();
  if (!here) return 'C';
  const std::wstring_view path = without_long_prefix(*here);
  if (path.size() >= 2 && path[1] == L':' && is_letter(path[0])) return static_cast<char>(to_upper(path[0]));
  const wchar_t own = own_letter(*here);
  return own != 0 ? static_cast<char>(own) : 'C';
}

bool DriveMap::drive_exists(wchar_t letter) {
  letter = to_upper(letter);
  return (letter_ != 0 && letter == letter_) || api_.drive_exists(letter);
}

Result<std::string> DriveMap::current_directory(char drive) {
  if (drive < 'A' || drive > 'Z') return {{}, Fault::kNoDevice};
  const auto letter = static_cast<wchar_t>(drive);
  std::optional<std::string> parts;
  if (letter_ != 0 && letter == letter_) {
    const std::optional<std::wstring> here = api_.current_directory();
    if (!here || own_letter(*here) != letter_) return {{}, Fault::kNoDevice};
    parts = parts_in_codes(*here, root_.size());
  } else {
    if (!api_.drive_exists(letter)) return {{}, Fault::kNoDevice};
    // "X:" alone names the current directory Windows keeps for the drive.
    const std::optional<std::wstring> full = api_.full_path(std::wstring{letter, L':'});
    if (!full) return {{}, Fault::kNoDevice};
    const std::wstring_view path = without_long_prefix(*full);
    if (path.size() < 3 || to_upper(path[0]) != letter || path[1] != L':' || path[2] != L'\\') {
      return {{}, Fault::kPathNotFound};
    }
    parts = parts_in_codes(std::wstring(path), 3);
  }
  if (!parts) return {{}, Fault::kPathNotFound};
  return {std::move(*parts), Fault::kNone};
}

std::optional<std::string> DriveMap::parts_in_codes(const std::wstring& full, std::size_t root_length) {
  const std::optional<std::string> long_form = wide_to_cp437(parts_after(full, root_length));
  // "X:\", the parts, "\" and the longest 8.3 name.
  const auto leaves_room = [](const std::string& parts) {
    return 3 + parts.size() + 1 + kLongestLastPart <= kMaxFullNameLength;
  };
  if (long_form && leaves_room(*long_form)) return long_form;
  // A folder named with characters that have no code (Cyrillic, CJK ...), or
  // one deep enough to leave no room, is named by its short name where the
  // volume keeps short names; the long name stands where that is no shorter.
  if (const std::optional<std::wstring> short_path = api_.short_path(full)) {
    std::optional<std::string> short_form = wide_to_cp437(parts_after(without_long_prefix(*short_path), root_length));
    if (short_form && (!long_form || short_form->size() < long_form->size())) return short_form;
  }
  return long_form;
}

std::wstring DriveMap::host_path(const std::wstring& path) const {
  if (letter_ != 0 && path.size() >= 2 && path[1] == L':' && to_upper(path[0]) == letter_) {
    return root_ + path.substr(2);
  }
  return path;
}

}  // namespace veldrask::host::windows
