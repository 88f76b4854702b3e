// The case of ASCII letters, the only case names and texts have here: they
// are bytes (or, on a wide host API, their characters), and only a..z and
// A..Z change.
#pragma once

#include <string_view>

namespace veldrask::host {

template <typename Char>
constexpr Char to_upper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <typename Char>
constexpr Char to_lower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// The same characters but for the case of ASCII letters.
template <typename Char>
constexpr bool equal_ignoring_case(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

}  // namespace veldrask::host
