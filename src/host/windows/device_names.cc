#include "host/windows/device_names.h"

#include <array>

#include "host/ascii.h"

namespace veldrask::host::windows {
namespace {

bool is_port_digit(wchar_t c) {
  // 0..9 and the superscripts 1, 2 and 3.
  return (c >= L'0' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3;
}

bool is_device_base(std::wstring_view base) {
  constexpr std::array<std::wstring_view, 6> kNames = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const std::wstring_view name : kNames) {
    if (equal_ignoring_case<wchar_t>(base, name)) return true;
  }
  if (base.size() != 4 || !is_port_digit(base[3])) return false;
  return equal_ignoring_case<wchar_t>(base.substr(0, 3), L"COM") ||
         equal_ignoring_case<wchar_t>(base.substr(0, 3), L"LPT");
}

// The last part of the path that is not empty.
std::wstring_view last_part(std::wstring_view path) {
  if (path.size() >= 2 && path[1] == L':') path.remove_prefix(2);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool names_reserved_device(std::wstring_view path) {
  std::wstring_view base = last_part(path);
  base = base.substr(0, base.find(L'.'));
  // Windows drops spaces at the end of the name before it compares.
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  return is_device_base(base);
}

}  // namespace veldrask::host::windows
