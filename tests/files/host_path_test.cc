// Full names placed on the host's real file system, from a temporary working
// folder: what holds on every host, whether it maps the name part by part
// itself or takes the full name as its path. The part-by-part mapping on a
// host that tells letter case apart is in host_path_posix_test.cc.
#include "files/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/files.h"
#include "support/host_file_system.h"
#include "support/printers.h"
#include "support/temp_dir.h"

namespace veldrask::files {
namespace {

namespace fs = std::filesystem;

class HostPathTest : public ::testing::Test {
 protected:
  // Where the full name of `typed` (as the program makes it) lies.
  HostPath map(std::string_view typed) { return map_to_host_path(*fs_, build_full_file_name(*fs_, typed)); }

  testing::TempDir dir_;
  testing::ScopedWorkingDirectory in_dir_{dir_.path()};
  std::unique_ptr<host::FileSystem> fs_ = testing::make_host_file_system();
};

TEST_F(HostPathTest, EntriesSpelledWithOtherLettersAreFound) {
  fs::create_directory(dir_.file("Pal"));
  dir_.write("Pal/Sunset.pal", "");
  for (const char* typed : {"pal\\sunset.pal", "PAL/SUNSET.PAL", "Pal\\Sunset.pal"}) {
    SCOPED_TRACE(typed);
    const HostPath found = map(typed);
    EXPECT_EQ(found.error, host::Fault::kNone);
    EXPECT_TRUE(found.exists);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(found.path, dir_.file("Pal/Sunset.pal"), error)) << found.path;
  }
}

TEST_F(HostPathTest, MissingFileGetsTheFullNamesSpellingInItsFolder) {
  dir_.write("other.bpa", "");
  const HostPath place = map("sunset.bpa");
  EXPECT_EQ(place.error, host::Fault::kNone);
  EXPECT_FALSE(place.exists);
  const fs::path path(place.path);
  EXPECT_EQ(path.filename().string(), "SUNSET.BPA");
  EXPECT_TRUE(fs::equivalent(path.parent_path(), dir_.path())) << place.path;
}

TEST_F(HostPathTest, MissingFoldersAndDrivesAreAPathNotFound) {
  dir_.write("file.pal", "");
  for (const char* typed : {"nodir\\x.pal", "file.pal\\x.pal", "Q:\\x.pal"}) {
    EXPECT_EQ(map(typed).error, host::Fault::kPathNotFound) << typed;
  }
}

}  // namespace
}  // namespace veldrask::files
