/*
 * Pure string work: turns "/" paths into backslash-separated directory names and makes up
 * candidate names for temporary files, without checking whether they exist.
 */
#include "host/file_system.h"

namespace veldrask::host {

std::string full_name_directory(std::string_view host_path) {
  std::string out;
  for (const char c : host_path) {
    if (c != '/') {
      out.push_back(c);
    } else if (!out.empty() && out.back() != '\\') {
      out.push_back('\\');
    }
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string temporary_name(std::string_view base, std::uint64_t& state) {
  constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".";
  name.append(base);
  name.push_back('.');
  for (int i = 0; i < 6; ++i) {
    // xorshift64: enough to keep two runs from trying the same names.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    name.push_back(kAlphabet[state % kAlphabet.size()]);
  }
  return name;
}

}  // namespace veldrask::host
