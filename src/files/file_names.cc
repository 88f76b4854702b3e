// Full file names: drive, directory and 8.3 parts, upper-cased.
#include <algorithm>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "files/file_errors.h"
#include "files/files.h"
#include "text/text.h"

namespace veldrask::files {
namespace {

using text::to_upper;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The eleven characters that no part may hold, beside those below 20h.
bool is_refused(unsigned char c) {
  switch (c) {
    case 0x22:
    case 0x2B:
    case 0x2C:
    case 0x3A:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x5B:
    case 0x5D:
    case 0x7C:
      return true;
    default:
      return c < 0x20;
  }
}

enum class PartKind { kEmpty, kDot, kDotDot, kNamed };

// Builds the text of a full name one character at a time, keeping where each
// finished part starts so that "." and ".." parts can be taken out again.
class NameBuilder {
 public:
  explicit NameBuilder(char drive) {
    text_.push_back(drive);
    text_.push_back(':');
  }

  // The current directory, already in "\" form, written after the root.
  // `inside_names` marks each "\" that belongs to a folder's own name: it
  // ends no part, so a ".." takes that whole folder away.
  void write_directory(std::string_view directory, const std::vector<bool>& inside_names) {
    append('\\');
    start_root();
    for (std::size_t i = 0; i < directory.size(); ++i) {
      append(directory[i]);
      if (directory[i] == '\\' && (i >= inside_names.size() || !inside_names[i])) finish_part();
    }
    if (text_.back() != '\\') {
      append('\\');
      finish_part();
    }
    directory_end_ = text_.size();
  }

  void add(char typed) {
    const char c = to_upper(typed);
    append(c);
    if (!root_started_) {
      // The name is absolute: its first character is the root's separator.
      start_root();
      return;
    }
    if (is_separator(c)) {
      finish_part();
      return;
    }
    if (c == '.') {
      switch (kind_) {
        case PartKind::kEmpty:
          kind_ = PartKind::kDot;
          return;
        case PartKind::kDot:
          kind_ = PartKind::kDotDot;
          return;
        case PartKind::kDotDot:
          raise_error(err::kBadFileName);
        case PartKind::kNamed:
          if (in_extension_) raise_error(err::kBadFileName);
          in_extension_ = true;
          extension_length_ = 0;
          return;
      }
    }
    if (is_refused(static_cast<unsigned char>(c)) || kind_ == PartKind::kDot || kind_ == PartKind::kDotDot) {
      raise_error(err::kBadFileName);
    }
    if (c == '*' || c == '?') wild_ = true;
    kind_ = PartKind::kNamed;
    if (!in_extension_) {
      if (main_length_ < 8) {
        ++main_length_;
        return;
      }
      // A ninth character of a main name starts the extension.
      text_.insert(text_.size() - 1, 1, '.');
      check_length();
      in_extension_ = true;
      extension_length_ = 1;
      return;
    }
    if (extension_length_ < 3) {
      ++extension_length_;
    } else {
      text_.pop_back();
    }
  }

  FullFileName finish() {
    // A last part "." or ".." goes as it would before a separator; the
    // separator in front of it stays.
    resolve_special_part();
    return {text_, wild_, directory_end_};
  }

 private:
  void append(char c) {
    text_.push_back(c);
    check_length();
  }

  void check_length() const {
    if (text_.size() > host::kMaxFullNameLength) raise_error(err::kBadFileName);
  }

  void start_root() {
    root_started_ = true;
    start_part();
  }

  void start_part() {
    part_start_ = text_.size();
    kind_ = PartKind::kEmpty;
    main_length_ = 0;
    in_extension_ = false;
    extension_length_ = 0;
    wild_ = false;
  }

  // The part that ends with the separator just appended.
  void finish_part() {
    if (!resolve_special_part()) part_starts_.push_back(part_start_);
    start_part();
  }

  // Takes out a "." part, or a ".." part with the part before it, with
  // whatever follows them. False when the current part is an ordinary one.
  bool resolve_special_part() {
    if (kind_ == PartKind::kDot) {
      text_.erase(part_start_);
      return true;
    }
    if (kind_ == PartKind::kDotDot) {
      if (part_starts_.empty()) raise_error(err::kBadFileName);  // above the root
      text_.erase(part_starts_.back());
      directory_end_ = std::min(directory_end_, part_starts_.back());
      part_starts_.pop_back();
      return true;
    }
    return false;
  }

  std::string text_;
  bool root_started_ = false;
  std::vector<std::size_t> part_starts_;  // the finished parts after the root
  std::size_t part_start_ = 0;
  PartKind kind_ = PartKind::kEmpty;
  int main_length_ = 0;
  bool in_extension_ = false;
  int extension_length_ = 0;
  bool wild_ = false;
  std::size_t directory_end_ = 0;  // the end of what the current directory wrote
};

// The current directory of a drive, with "\" between its parts and no
// separator at either end; a drive without one gives 68.
std::string current_directory_of(host::FileSystem& fs, char drive) {
  const host::Result<std::string> directory = fs.current_directory(drive);
  if (!directory.ok()) raise_error(file_error(FileStep::kCurrentDirectory, directory.error));
  return directory.value;
}

// Which "\" of a current directory belong to a folder's own name, for a
// host whose current directory is a host path of "/"-separated parts: none
// where the host cannot say.
std::vector<bool> backslashes_inside_names(host::FileSystem& fs, std::string_view directory) {
  std::vector<bool> inside(directory.size(), false);
  if (fs.takes_full_names() || directory.find('\\') == std::string_view::npos) return inside;
  const host::Result<std::string> working = fs.working_directory();
  if (!working.ok()) return inside;
  std::string rebuilt;
  std::vector<bool> marks;
  for (std::size_t start = 0; start <= working.value.size();) {
    std::size_t end = working.value.find('/', start);
    if (end == std::string::npos) end = working.value.size();
    const std::string_view part = std::string_view(working.value).substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (!rebuilt.empty()) {
      rebuilt.push_back('\\');
      marks.push_back(false);
    }
    rebuilt.append(part);
    for (const char c : part) marks.push_back(c == '\\');
  }
  return rebuilt == directory ? marks : inside;
}

}  // namespace

FullFileName build_full_file_name(host::FileSystem& fs, std::string_view name) {
  char drive = fs.current_drive();
  if (name.size() >= 2 && name[1] == ':') {
    drive = to_upper(name[0]);
    name.remove_prefix(2);
  }
  NameBuilder builder(drive);
  if (name.empty() || !is_separator(name[0])) {
    const std::string directory = current_directory_of(fs, drive);
    builder.write_directory(directory, backslashes_inside_names(fs, directory));
  }
  for (const char c : name) builder.add(c);
  return builder.finish();
}

}  // namespace veldrask::files
