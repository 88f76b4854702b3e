#include "fakes/fake_file_system.h"

#include <algorithm>
#include <stdexcept>

namespace veldrask::host {

struct FakeFileSystem::Node {
  EntryKind kind = EntryKind::kRegular;
  unsigned mode = 0644;
  std::string data;
  std::map<std::string, std::shared_ptr<Node>> children;
  std::string link;  // a symbolic link's target; empty for anything else
  int names = 1;     // hard links
  bool foreign = false;
  std::string attribute;
};

namespace {

// Empty parts are dropped, so "/A//B/" gives A and B, and "/" gives no parts at all.
std::vector<std::string> split(std::string_view path, bool backslashes_too) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '/' || (backslashes_too && c == '\\')) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

// A new Node is a regular file by default, so the root has to be turned into a folder here.
FakeFileSystem::FakeFileSystem() : root_(std::make_shared<Node>()) {
  root_->kind = EntryKind::kDirectory;
  root_->mode = 0755;
}

FakeFileSystem::~FakeFileSystem() = default;

// Works on the text alone, without asking the tree, so "/A/../B" gives B even when A does not
// exist. An empty result stands for the root.
std::vector<std::string> FakeFileSystem::absolute_parts(const std::string& path) const {
  std::string_view rest = path;
  // The drive letter is dropped, whichever it is, and what follows decides the start:
  // "C:\WORK\X.PAL" gives WORK and X.PAL, while "C:X.PAL" continues from the working directory.
  if (full_names_ && rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::vector<std::string> parts;
  if (rest.empty() || (rest[0] != '/' && !(full_names_ && rest[0] == '\\'))) parts = working_directory_;
  for (const std::string& part : split(rest, full_names_)) {
    if (part == ".") continue;
    if (part == "..") {
      // Going up from the root stays at the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  return parts;
}

FakeFileSystem::Lookup FakeFileSystem::look_up(const std::string& path, bool follow) const {
  // Taking full names, the fake has drive C: alone.
  if (full_names_ && path.size() >= 2 && path[1] == ':' && path[0] != 'C' && path[0] != 'c') {
    return {nullptr, nullptr, {}, Fault::kPathNotFound};
  }
  std::vector<std::string> parts = absolute_parts(path);
  for (int hops = 0;; ++hops) {
    Lookup lookup;
    if (parts.empty()) {
      lookup.node = root_;
      return lookup;
    }
    std::shared_ptr<Node> folder = root_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const auto it = folder->children.find(parts[i]);
      if (it == folder->children.end()) {
        lookup.error = Fault::kNotFound;
        return lookup;
      }
      if (it->second->kind != EntryKind::kDirectory) {
        lookup.error = Fault::kPathNotFound;
        return lookup;
      }
      folder = it->second;
    }
    lookup.parent = folder;
    lookup.name = parts.back();
    const auto it = folder->children.find(lookup.name);
    if (it != folder->children.end()) lookup.node = it->second;
    if (!follow || !lookup.node || lookup.node->link.empty()) return lookup;
    if (hops == 40) return {nullptr, nullptr, {}, Fault::kPathNotFound};
    // The link's target, from the link's folder.
    std::string target = lookup.node->link;
    if (target[0] != '/') {
      std::string folder;
      for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder += "/" + parts[i];
      target = folder + "/" + target;
    }
    parts = absolute_parts(target);
  }
}

// An existing node comes back unchanged, and a new one is a regular file until the caller sets its
// kind. The root has no last part to look for in a folder, so it throws.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::make_path(const std::string& path) {
  const std::vector<std::string> parts = absolute_parts(path);
  if (parts.empty()) throw std::invalid_argument("the root cannot be made again");
  std::shared_ptr<Node> folder = root_;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // operator[] inserts a null pointer for an absent name, and the reference lets the new folder
    // be stored straight into the tree.
    std::shared_ptr<Node>& child = folder->children[parts[i]];
    if (!child) {
      child = std::make_shared<Node>();
      child->kind = EntryKind::kDirectory;
      child->mode = 0755;
    }
    if (child->kind != EntryKind::kDirectory) throw std::invalid_argument("not a folder: " + parts[i]);
    folder = child;
  }
  std::shared_ptr<Node>& node = folder->children[parts.back()];
  if (!node) node = std::make_shared<Node>();
  return node;
}

void FakeFileSystem::add_directory(const std::string& path, unsigned mode) {
  const std::shared_ptr<Node> node = make_path(path);
  node->kind = EntryKind::kDirectory;
  node->mode = mode;
}

// An existing file is refilled in its own node, so handles already open on it see the new bytes.
void FakeFileSystem::add_file(const std::string& path, std::string_view contents, unsigned mode) {
  const std::shared_ptr<Node> node = make_path(path);
  node->kind = EntryKind::kRegular;
  node->mode = mode;
  node->data.assign(contents);
}

void FakeFileSystem::add_character_device(const std::string& path) {
  const std::shared_ptr<Node> node = make_path(path);
  node->kind = EntryKind::kCharacterDevice;
  node->mode = 0666;
}

void FakeFileSystem::add_link(const std::string& path, const std::string& target) {
  const std::shared_ptr<Node> node = make_path(path);
  node->kind = EntryKind::kOther;
  node->mode = 0777;
  node->link = target;
}

void FakeFileSystem::add_hard_link(const std::string& existing, const std::string& path) {
  const Lookup lookup = look_up(existing);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + existing);
  const Lookup place = look_up(path, false);
  if (!place.parent) throw std::invalid_argument("no folder for: " + path);
  place.parent->children[place.name] = lookup.node;
  ++lookup.node->names;
}

void FakeFileSystem::set_foreign(const std::string& path) {
  const Lookup lookup = look_up(path);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + path);
  lookup.node->foreign = true;
}

void FakeFileSystem::set_attribute(const std::string& path, std::string_view value) {
  const Lookup lookup = look_up(path);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + path);
  lookup.node->attribute.assign(value);
}

std::string FakeFileSystem::attribute(const std::string& path) const {
  const Lookup lookup = look_up(path);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + path);
  return lookup.node->attribute;
}

bool FakeFileSystem::is_link(const std::string& path) const {
  const Lookup lookup = look_up(path, false);
  return lookup.node && !lookup.node->link.empty();
}

void FakeFileSystem::set_mode(const std::string& path, unsigned mode) {
  const Lookup lookup = look_up(path);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + path);
  lookup.node->mode = mode;
}

void FakeFileSystem::set_working_directory(const std::string& path) {
  std::vector<std::string> parts = absolute_parts(path);
  std::string joined;
  for (const std::string& part : parts) joined += "/" + part;
  // The root is skipped because make_path throws for it. The joined path starts with "/" and has
  // no drive, a form absolute_parts reads the same way with or without full names.
  if (!parts.empty() && !exists(joined)) add_directory(joined);
  working_directory_ = std::move(parts);
}

bool FakeFileSystem::exists(const std::string& path) const { return look_up(path, false).node != nullptr; }

std::string FakeFileSystem::contents(const std::string& path) const {
  const Lookup lookup = look_up(path);
  if (!lookup.node || lookup.node->kind != EntryKind::kRegular) return {};
  return lookup.node->data;
}

unsigned FakeFileSystem::mode(const std::string& path) const {
  const Lookup lookup = look_up(path);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + path);
  return lookup.node->mode;
}

std::vector<std::string> FakeFileSystem::names(const std::string& path) const {
  const Lookup lookup = look_up(path);
  if (!lookup.node) throw std::invalid_argument("no such entry: " + path);
  std::vector<std::string> names;
  for (const auto& [name, node] : lookup.node->children) names.push_back(name);
  return names;
}

// Adding the count so far turns nth into an absolute call number: after three writes, nth 2 is
// stored as 5. Entries stay in the list after they hit, but this kind matches that one number
// only.
void FakeFileSystem::fail(FsCall call, int nth, Fault error) {
  failures_.push_back({call, calls(call) + nth, false, error});
}

void FakeFileSystem::fail_from(FsCall call, int nth, Fault error) {
  failures_.push_back({call, calls(call) + nth, true, error});
}

// Uses the same absolute numbering as fail; a second request for the same write replaces the
// first.
void FakeFileSystem::short_write(int nth, std::size_t count) { short_writes_[calls(FsCall::kWrite) + nth] = count; }

// Only write draws on this budget, and removing or truncating files gives nothing back.
void FakeFileSystem::limit_disk(std::size_t bytes) {
  disk_limited_ = true;
  disk_left_ = bytes;
}

void FakeFileSystem::limit_handles(std::size_t count) { handle_limit_ = count; }

void FakeFileSystem::limit_new_files(std::size_t count) { new_files_left_ = count; }

// The call is counted before the failures are searched, so a failing call uses up its number too.
// When several entries match, the one scripted first wins.
Fault FakeFileSystem::enter(FsCall call) {
  const int number = ++counts_[static_cast<std::size_t>(call)];
  for (const Failure& failure : failures_) {
    if (failure.call != call) continue;
    if (number == failure.first || (failure.every_later && number > failure.first)) return failure.error;
  }
  return Fault::kNone;
}

// The pointer goes into handles_ and holds until that handle is closed; null means the handle is
// not open.
FakeFileSystem::OpenFile* FakeFileSystem::find_handle(Handle handle) {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

Result<std::string> FakeFileSystem::current_directory(char drive) {
  if (const Fault error = enter(FsCall::kCurrentDirectory); error != Fault::kNone) return {{}, error};
  if (drive != 'C') return {{}, Fault::kNoDevice};
  std::string path;
  for (const std::string& part : working_directory_) path += "/" + part;
  return {full_name_directory(path), Fault::kNone};
}

// Does not go through enter, so it has no count and cannot be made to fail.
Result<std::string> FakeFileSystem::working_directory() {
  std::string path;
  for (const std::string& part : working_directory_) path += "/" + part;
  return {path.empty() ? "/" : path, Fault::kNone};
}

Result<std::vector<std::string>> FakeFileSystem::list_directory(const std::string& path) {
  if (const Fault error = enter(FsCall::kList); error != Fault::kNone) return {{}, error};
  const Lookup lookup = look_up(path);
  if (lookup.error != Fault::kNone) return {{}, lookup.error};
  if (!lookup.node) return {{}, Fault::kNotFound};
  if (lookup.node->kind != EntryKind::kDirectory) return {{}, Fault::kPathNotFound};
  std::vector<std::string> names;
  for (const auto& [name, node] : lookup.node->children) names.push_back(name);
  return {std::move(names), Fault::kNone};
}

Result<FileStatus> FakeFileSystem::status(const std::string& path) {
  if (const Fault error = enter(FsCall::kStatus); error != Fault::kNone) return {{}, error};
  const Lookup lookup = look_up(path);
  if (lookup.error != Fault::kNone) return {{}, lookup.error};
  if (!lookup.node) return {{}, Fault::kNotFound};
  // Read-only means that none of the three write bits is set: 0444 & 0222 is 0, while 0644 & 0222
  // leaves 0200.
  return {FileStatus{lookup.node->kind, (lookup.node->mode & 0222) == 0}, Fault::kNone};
}

Result<Handle> FakeFileSystem::open_node(const std::string& path, bool reading, bool writing) {
  if (const Fault error = enter(FsCall::kOpen); error != Fault::kNone) return {-1, error};
  const Lookup lookup = look_up(path);
  if (lookup.error != Fault::kNone) return {-1, lookup.error};
  if (!lookup.node) return {-1, Fault::kNotFound};
  if (lookup.node->kind == EntryKind::kDirectory) return {-1, Fault::kAccessDenied};
  if (handles_.size() >= handle_limit_) return {-1, Fault::kTooManyOpen};
  const Handle handle = next_handle_++;
  handles_[handle] = OpenFile{lookup.node, 0, reading, writing};
  return {handle, Fault::kNone};
}

Result<Handle> FakeFileSystem::open_for_reading(const std::string& path) { return open_node(path, true, false); }

Result<Handle> FakeFileSystem::open_for_writing(const std::string& path) { return open_node(path, false, true); }

Result<Handle> FakeFileSystem::open_for_update(const std::string& path) { return open_node(path, true, true); }

Result<OutputEntry> FakeFileSystem::output_entry(const std::string& path) {
  if (const Fault error = enter(FsCall::kStatus); error != Fault::kNone) {
    // A scripted "not found" is an answer: nothing there.
    if (error == Fault::kNotFound) return {};
    return {{}, error};
  }
  const Lookup own = look_up(path, false);
  if (own.error != Fault::kNone) return {{}, own.error};
  if (!own.node) return {};
  OutputEntry entry;
  entry.exists = true;
  const Lookup target = look_up(path);
  if (target.error != Fault::kNone && target.error != Fault::kNotFound) return {{}, target.error};
  if (!target.node) {
    entry.dangling = true;
    return {entry, Fault::kNone};
  }
  entry.target = FileStatus{target.node->kind, (target.node->mode & 0222) == 0};
  entry.replaceable =
      own.node->link.empty() && own.node->kind == EntryKind::kRegular && !own.node->foreign && own.node->names == 1;
  return {entry, Fault::kNone};
}

Result<Temporary> FakeFileSystem::create_temporary(const std::string& path, bool private_mode) {
  if (const Fault error = enter(FsCall::kCreate); error != Fault::kNone) return {{}, error};
  const Lookup lookup = look_up(path, false);
  if (lookup.error != Fault::kNone) return {{}, lookup.error};
  if (!lookup.parent) return {{}, Fault::kAccessDenied};  // the root
  if (handles_.size() >= handle_limit_) return {{}, Fault::kTooManyOpen};
  if (new_files_left_ == 0) return {{}, Fault::kNoSpace};
  --new_files_left_;
  const auto node = std::make_shared<Node>();
  node->mode = private_mode ? 0600 : 0644;
  node->names = 0;
  const Handle handle = next_handle_++;
  handles_[handle] = OpenFile{node, 0, false, true};
  if (!named_temporaries_) return {{handle, {}}, Fault::kNone};
  node->names = 1;
  const std::string name = "." + lookup.name + "." + std::to_string(++temporaries_made_);
  lookup.parent->children[name] = node;
  const std::size_t slash = path.find_last_of(full_names_ ? "/\\" : "/");
  return {{handle, (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name}, Fault::kNone};
}

Fault FakeFileSystem::copy_properties(Handle temporary, const std::string& from) {
  if (const Fault error = enter(FsCall::kProperties); error != Fault::kNone) return error;
  OpenFile* file = find_handle(temporary);
  const Lookup source = look_up(from);
  if (file == nullptr) return Fault::kBadHandle;
  if (!source.node) return Fault::kNotFound;
  if (source.node->foreign) return Fault::kAccessDenied;  // no owner but the superuser's may be given
  file->node->mode = source.node->mode;
  file->node->attribute = source.node->attribute;
  return Fault::kNone;
}

// Names it (an unnamed temporary), closes it, renames it: the calls of a
// POSIX host.
Fault FakeFileSystem::publish(const Temporary& temporary, const std::string& target, bool over_existing) {
  OpenFile* file = find_handle(temporary.handle);
  if (file == nullptr) return Fault::kBadHandle;
  const std::shared_ptr<Node> node = file->node;
  // An unnamed file gets a hidden name first, which the rename then moves.
  if (node->names == 0) node->names = 1;
  const auto take_hidden_name_away = [&] {
    if (!temporary.path.empty()) {
      const Lookup named = look_up(temporary.path, false);
      if (named.node == node) named.parent->children.erase(named.name);
    }
  };
  const auto give_up = [&](Fault fault) {
    take_hidden_name_away();
    drop_name(node);
    return fault;
  };
  if (const Fault closed = close(temporary.handle); closed != Fault::kNone) return give_up(closed);
  if (const Fault error = enter(FsCall::kRename); error != Fault::kNone) return give_up(error);
  const Lookup place = look_up(target, false);
  if (place.error != Fault::kNone || !place.parent) return give_up(Fault::kPathNotFound);
  if (!over_existing && place.node) return give_up(Fault::kExists);
  take_hidden_name_away();
  if (place.node) drop_name(place.node);
  place.parent->children[place.name] = node;
  return Fault::kNone;
}

void FakeFileSystem::drop_name(const std::shared_ptr<Node>& node) {
  if (--node->names > 0) return;
  for (const auto& [handle, file] : handles_) {
    if (file.node == node) return;
  }
  // The last name of a file nothing holds open: its room comes back.
  disk_left_ += node->data.size();
}

Fault FakeFileSystem::remove(const std::string& path) {
  if (const Fault error = enter(FsCall::kRemove); error != Fault::kNone) return error;
  const Lookup lookup = look_up(path, false);
  if (!lookup.node || !lookup.parent) return Fault::kNotFound;
  lookup.parent->children.erase(lookup.name);
  drop_name(lookup.node);
  return Fault::kNone;
}

Result<std::size_t> FakeFileSystem::read(Handle handle, std::span<std::uint8_t> buffer) {
  if (const Fault error = enter(FsCall::kRead); error != Fault::kNone) return {0, error};
  OpenFile* file = find_handle(handle);
  if (file == nullptr || !file->reading) return {0, Fault::kBadHandle};
  const std::size_t count = take_bytes(*file, file->position, buffer);
  file->position += count;
  return {count, Fault::kNone};
}

std::size_t FakeFileSystem::take_bytes(const OpenFile& file, std::size_t offset, std::span<std::uint8_t> buffer) {
  const std::string& data = file.node->data;
  if (file.node->kind != EntryKind::kRegular || offset >= data.size()) return 0;
  const std::size_t count = std::min(buffer.size(), data.size() - offset);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
  return count;
}

Result<std::size_t> FakeFileSystem::write(Handle handle, std::span<const std::uint8_t> bytes) {
  const Fault error = enter(FsCall::kWrite);
  write_sizes_.push_back(bytes.size());
  if (error != Fault::kNone) return {0, error};
  OpenFile* file = find_handle(handle);
  if (file == nullptr || !file->writing) return {0, Fault::kBadHandle};
  const Result<std::size_t> put = put_bytes(*file, file->position, bytes);
  file->position += put.value;
  return put;
}

Result<std::size_t> FakeFileSystem::put_bytes(OpenFile& file, std::size_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t count = bytes.size();
  if (const auto it = short_writes_.find(calls(FsCall::kWrite)); it != short_writes_.end()) {
    count = std::min(count, it->second);
  }
  std::string& data = file.node->data;
  const bool regular = file.node->kind == EntryKind::kRegular;
  if (disk_limited_ && regular) {
    // Only bytes past the file's end need room.
    const std::size_t inside = offset < data.size() ? std::min(count, data.size() - offset) : 0;
    if (count > inside && disk_left_ == 0) {
      if (inside == 0) return {0, Fault::kNoSpace};
      count = inside;
    }
    const std::size_t growth = std::min(count - inside, disk_left_);
    count = inside + growth;
    disk_left_ -= growth;
  }
  if (regular) {
    if (data.size() < offset + count) data.resize(offset + count);
    std::copy_n(bytes.begin(), count, data.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return {count, Fault::kNone};
}

Result<std::size_t> FakeFileSystem::read_at(Handle handle, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (const Fault error = enter(FsCall::kRead); error != Fault::kNone) return {0, error};
  OpenFile* file = find_handle(handle);
  if (file == nullptr || !file->reading) return {0, Fault::kBadHandle};
  return {take_bytes(*file, offset, buffer), Fault::kNone};
}

Result<std::size_t> FakeFileSystem::write_at(Handle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const Fault error = enter(FsCall::kWrite);
  write_sizes_.push_back(bytes.size());
  if (error != Fault::kNone) return {0, error};
  OpenFile* file = find_handle(handle);
  if (file == nullptr || !file->writing) return {0, Fault::kBadHandle};
  return put_bytes(*file, offset, bytes);
}

Fault FakeFileSystem::cut_at(Handle handle, std::uint64_t size) {
  if (const Fault error = enter(FsCall::kTruncate); error != Fault::kNone) return error;
  OpenFile* file = find_handle(handle);
  if (file == nullptr || !file->writing) return Fault::kBadHandle;
  if (file->node->kind != EntryKind::kRegular) return Fault::kInvalid;
  file->node->data.resize(size);
  return Fault::kNone;
}

Result<std::uint64_t> FakeFileSystem::size_of(Handle handle) {
  if (const Fault error = enter(FsCall::kDeviceQuery); error != Fault::kNone) return {0, error};
  OpenFile* file = find_handle(handle);
  if (file == nullptr) return {0, Fault::kBadHandle};
  return {file->node->data.size(), Fault::kNone};
}

Fault FakeFileSystem::close(Handle handle) {
  const Fault error = enter(FsCall::kClose);
  // Like the real call, a failing close still gives the handle back.
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return Fault::kBadHandle;
  const std::shared_ptr<Node> node = it->second.node;
  handles_.erase(it);
  if (node->names == 0) {
    ++node->names;
    drop_name(node);  // an unnamed file closed for the last time
  }
  return error;
}

Result<bool> FakeFileSystem::is_character_device(Handle handle) {
  if (const Fault error = enter(FsCall::kDeviceQuery); error != Fault::kNone) return {false, error};
  OpenFile* file = find_handle(handle);
  if (file == nullptr) return {false, Fault::kBadHandle};
  return {file->node->kind == EntryKind::kCharacterDevice, Fault::kNone};
}

}  // namespace veldrask::host
