#include "files/host_path.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/ascii.h"

namespace veldrask::files {
namespace {

using host::Fault;

// The folder and the entry's name as one path, with the host's separator.
std::string join(const std::string& folder, std::string_view name, char separator) {
  std::string path = folder;
  if (path.empty() || path.back() != separator) path.push_back(separator);
  path.append(name);
  return path;
}

struct Match {
  std::optional<std::string> name;  // the entry's own spelling
  Fault error = Fault::kNone;
};

bool right_kind(const host::FileStatus& status, bool want_folder) {
  return (status.kind == host::EntryKind::kDirectory) == want_folder;
}

// The entry of `folder` that `part` names: a folder when `want_folder`,
// else anything but a folder, where entries of both kinds match.
Match find_entry(host::FileSystem& fs, FolderListings& listings, const std::string& folder, const std::string& part,
                 bool want_folder, char separator) {
  // An entry spelled exactly as the part, of the kind wanted, wins at once.
  const host::Result<host::FileStatus> exact = fs.status(join(folder, part, separator));
  if (exact.ok() && right_kind(exact.value, want_folder)) return {part, Fault::kNone};
  // Only a file's name is a device's (CON): a folder so named is looked for.
  const bool device_folder = want_folder && exact.error == Fault::kNoDevice;
  if (!exact.ok() && exact.error != Fault::kNotFound && !device_folder) return {std::nullopt, exact.error};

  const host::Result<std::vector<std::string>>& names = listings.names(fs, folder);
  if (!names.ok()) {
    if (exact.ok()) return {part, Fault::kNone};
    return {std::nullopt, names.error == Fault::kNotFound ? Fault::kPathNotFound : names.error};
  }
  // The matches in the order of the rules that pick among them when the
  // kind does not: the exact spelling, then byte order.
  std::vector<const std::string*> matches;
  for (const std::string& name : names.value) {
    if (host::equal_ignoring_case<char>(name, part)) matches.push_back(&name);
  }
  std::sort(matches.begin(), matches.end(), [&part](const std::string* a, const std::string* b) {
    if ((*a == part) != (*b == part)) return *a == part;
    return *a < *b;
  });
  if (matches.empty()) {
    if (exact.ok()) return {part, Fault::kNone};
    return {};
  }
  if (matches.size() > 1) {
    for (const std::string* name : matches) {
      const host::Result<host::FileStatus> status = fs.status(join(folder, *name, separator));
      if (status.ok() && right_kind(status.value, want_folder)) return {*name, Fault::kNone};
    }
  }
  return {*matches.front(), Fault::kNone};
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

bool has_empty_part(std::string_view parts) {
  for (const std::string& part : split_parts(parts)) {
    if (part.empty()) return true;
  }
  return false;
}

// Looks up each of `parts` from `folder` on. By the 8.3 rule a part "PALS."
// is "PALS".
HostPath walk(host::FileSystem& fs, FolderListings& listings, std::string folder, const std::vector<std::string>& parts,
              char separator) {
  HostPath result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (part.size() > 1 && part.back() == '.') part.pop_back();
    const bool last = i + 1 == parts.size();
    const Match match = find_entry(fs, listings, folder, part, !last, separator);
    if (match.error != Fault::kNone) {
      result.error = match.error;
      return result;
    }
    if (!match.name) {
      if (!last) {
        result.error = Fault::kPathNotFound;
        return result;
      }
      result.path = join(folder, part, separator);
      return result;
    }
    folder = join(folder, *match.name, separator);
    if (last) {
      result.path = folder;
      result.exists = true;
    }
  }
  return result;
}

// The host folder that the first `kept` parts of the current directory's
// DOS form name: the working directory, or one of the folders above it.
// Nothing when `kept` ends inside a folder whose own name holds a "\".
std::optional<std::string> current_folder_part(const std::string& working, std::size_t kept) {
  std::string folder = "/";
  std::size_t counted = 0;
  std::size_t start = 1;
  while (counted < kept && start <= working.size()) {
    std::size_t end = working.find('/', start);
    if (end == std::string::npos) end = working.size();
    const std::string_view name = std::string_view(working).substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    counted += 1 + static_cast<std::size_t>(std::count(name.begin(), name.end(), '\\'));
    if (counted > kept) return std::nullopt;
    folder = join(folder, name, '/');
  }
  if (counted != kept) return std::nullopt;
  return folder;
}

}  // namespace

const host::Result<std::vector<std::string>>& FolderListings::names(host::FileSystem& fs, const std::string& folder) {
  for (const auto& [listed, names] : listed_) {
    if (listed == folder) return names;
  }
  host::Result<std::vector<std::string>> names = fs.list_directory(folder);
  if (!names.ok()) {
    failed_ = std::move(names);
    return failed_;
  }
  listed_.emplace_back(folder, std::move(names));
  return listed_.back().second;
}

HostPath map_to_host_path(host::FileSystem& fs, const FullFileName& full, FolderListings* listings) {
  FolderListings this_name_only;
  FolderListings& kept = listings != nullptr ? *listings : this_name_only;
  const std::string& name = full.name;
  HostPath result;
  if (name.size() < 3 || name[1] != ':' || (name[2] != '\\' && name[2] != '/') ||
      has_empty_part(std::string_view(name).substr(3))) {
    result.error = Fault::kPathNotFound;
    return result;
  }
  if (fs.takes_full_names()) {
    const host::Result<host::FileStatus> status = fs.status(name);
    if (status.ok() || (status.error != Fault::kNotFound && status.error != Fault::kPathNotFound)) {
      result.path = name;
      result.exists = status.ok();
      result.error = status.ok() ? Fault::kNone : status.error;
      return result;
    }
    return walk(fs, kept, name.substr(0, 3), split_parts(name.substr(3)), '\\');
  }
  if (name[0] != 'C') {
    result.error = Fault::kPathNotFound;
    return result;
  }
  std::string folder = "/";
  std::size_t typed = 3;
  if (full.directory_end > 3) {
    // The current directory's part goes back to the host folder it came
    // from, spelled as the host spells it.
    const host::Result<std::string> working = fs.working_directory();
    if (working.ok()) {
      const std::string_view written = std::string_view(name).substr(3, full.directory_end - 3);
      const auto kept = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\\') +
                                                 std::count(written.begin(), written.end(), '/'));
      const std::optional<std::string> start = current_folder_part(working.value, kept);
      if (!start) {
        result.error = Fault::kPathNotFound;
        return result;
      }
      folder = *start;
      typed = full.directory_end;
    }
  }
  if (typed >= name.size()) {
    result.error = Fault::kPathNotFound;
    return result;
  }
  return walk(fs, kept, folder, split_parts(std::string_view(name).substr(typed)), '/');
}

}  // namespace veldrask::files
