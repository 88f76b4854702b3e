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

}  // namespace veldrask::host
