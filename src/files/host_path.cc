#include "files/host_path.h"

#include <optional>
#include <vector>

#include "host/ascii.h"

namespace veldrask::files {
namespace {

using host::Fault;

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

struct Match {
  std::optional<std::string> name;   // the entry's own spelling
  Fault error = Fault::kNone;
};

// The entry of `folder` that `part` names.
Match find_entry(host::FileSystem& fs, const std::string& folder, const std::string& part) {
  // An entry spelled exactly as the part wins over every other match.
  const host::Result<host::FileStatus> exact = fs.status(join(folder, part));
  if (exact.ok()) return {part, Fault::kNone};
  if (exact.error != Fault::kNotFound) return {std::nullopt, exact.error};

  const host::Result<std::vector<std::string>> names = fs.list_directory(folder);
  if (!names.ok()) return {std::nullopt, names.error == Fault::kNotFound ? Fault::kPathNotFound : names.error};
  const std::string* best = nullptr;
  for (const std::string& name : names.value) {
    if (!host::equal_ignoring_case<char>(name, part)) continue;
    if (name == part) return {name, Fault::kNone};
    if (best == nullptr || name < *best) best = &name;
  }
  if (best == nullptr) return {};
  return {*best, Fault::kNone};
}

std::vector<std::string> split_parts(std::string_view path) {
  std::vector<std::string> parts(1);
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

}  // namespace

HostPath map_to_host_path(host::FileSystem& fs, std::string_view full_name) {
  HostPath result;
  if (fs.takes_full_names()) {
    result.path = std::string(full_name);
    const host::Result<host::FileStatus> status = fs.status(result.path);
    result.exists = status.ok();
    if (!status.ok() && status.error != Fault::kNotFound) result.error = status.error;
    return result;
  }
  if (full_name.size() < 3 || full_name[0] != 'C' || full_name[1] != ':' ||
      (full_name[2] != '\\' && full_name[2] != '/')) {
    result.error = Fault::kPathNotFound;
    return result;
  }
  const std::vector<std::string> parts = split_parts(full_name.substr(3));
  std::string folder = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part.empty()) {
      result.error = Fault::kPathNotFound;
      return result;
    }
    const Match match = find_entry(fs, folder, part);
    if (match.error != Fault::kNone) {
      result.error = match.error;
      return result;
    }
    if (!match.name) {
      if (!last) {
        result.error = Fault::kPathNotFound;
        return result;
      }
      result.path = join(folder, part);
      return result;
    }
    folder = join(folder, *match.name);
    if (last) {
      result.path = folder;
      result.exists = true;
    }
  }
  return result;
}

}  // namespace veldrask::files
