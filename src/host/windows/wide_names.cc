/*
 * Converts names between CP437 bytes and UTF-16, one unit for each byte, so that a converted name
 * keeps its length.
 */
#include "host/windows/wide_names.h"

#include "host/cp437.h"

namespace veldrask::host::windows {

std::wstring cp437_to_wide(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    wide.push_back(static_cast<wchar_t>(code >= 32 && code < 127 ? code : cp437_code_point(code)));
  }
  return wide;
}

std::optional<std::string> wide_to_cp437(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const wchar_t unit : text) {
    const std::optional<std::uint8_t> code = cp437_from_code_point(static_cast<std::uint16_t>(unit));
    // One unit without a code gives up the whole name, so no caller gets a name with a character
    // dropped.
    if (!code) return std::nullopt;
    bytes.push_back(static_cast<char>(*code));
  }
  return bytes;
}

}  // namespace veldrask::host::windows
