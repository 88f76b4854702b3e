/*
 * Gives a test a uniquely named folder on the real file system and removes it with its contents at
 * the end of the scope. The file helpers resolve their names inside that folder and turn a failed
 * open into an exception. The working directory guard is separate: declared after the folder, it
 * is destroyed first, so the process has left the folder before it is removed.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace veldrask::testing {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("veldrask-" + std::to_string(random() % 1000000000));
    // create_directory gives false when the name is already taken, so a folder left by another run
    // is not adopted; another number is tried instead.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files and folders made by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator steps into a folder, so one that a test made unreadable can still
    // be entered. An error ends the walk instead of throwing from a destructor.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  // Binary mode keeps the bytes as given: "\r\n" and "\n" are not translated on any host.
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the sort makes the result comparable.
  std::sort(out.begin(), out.end());
  return out;
}

void TempDir::make_read_only(const std::string& name) const {
  using std::filesystem::perms;
  // Removes write bits and leaves the others: 0644 becomes 0444.
  std::filesystem::permissions(file(name), perms::owner_write | perms::group_write | perms::others_write,
                               std::filesystem::perm_options::remove);
}

// The old folder is stored before the change. If the change throws, no destructor runs, and none
// is needed.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& folder) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(old_, ignored);
}

}  // namespace veldrask::testing
