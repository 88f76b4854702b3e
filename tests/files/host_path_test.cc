// Full names placed on the in-memory file system from its working folder
// /WORK, as the program makes them from what was typed: found ignoring case,
// a new name spelled as the full name, missing folders and drives. Each case
// runs on both kinds of host: one whose names the file layer looks up part
// by part (a POSIX host), and one that takes full names as its paths, in a
// folder that minds case (a Windows host's case-sensitive folder). Each rule
// of the part-by-part lookup on a POSIX host's real disk is in
// host_path_posix_test.cc.
#include "files/host_path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "support/printers.h"

namespace veldrask::files {
namespace {

class HostPathTest : public ::testing::TestWithParam<bool> {
 protected:
  HostPathTest() {
    if (full_names()) fs_.take_full_names();
    fs_.set_working_directory("/WORK");
  }
  bool full_names() const { return GetParam(); }
  // Where the full name of `typed` (as the program makes it) lies.
  HostPath map(std::string_view typed) { return map_to_host_path(fs_, build_full_file_name(fs_, typed)); }
  // The host path of the entry at `path` under /WORK ("Pal/Sunset.pal").
  std::string in_work(std::string path) const {
    if (!full_names()) return "/WORK/" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return "C:\\WORK\\" + path;
  }

  host::FakeFileSystem fs_;
};

TEST_P(HostPathTest, EntriesSpelledWithOtherLettersAreFound) {
  fs_.add_file("/WORK/Pal/Sunset.pal");
  for (const char* typed : {"pal\\sunset.pal", "PAL/SUNSET.PAL", "Pal\\Sunset.pal"}) {
    SCOPED_TRACE(typed);
    const HostPath found = map(typed);
    EXPECT_EQ(found.error, host::Fault::kNone);
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.path, in_work("Pal/Sunset.pal"));
  }
}

TEST_P(HostPathTest, MissingFileGetsTheFullNamesSpellingInItsFolder) {
  fs_.add_file("/WORK/other.bpa");
  const HostPath place = map("sunset.bpa");
  EXPECT_EQ(place.error, host::Fault::kNone);
  EXPECT_FALSE(place.exists);
  EXPECT_EQ(place.path, in_work("SUNSET.BPA"));
}

TEST_P(HostPathTest, MissingFoldersAndDrivesAreAPathNotFound) {
  fs_.add_file("/WORK/file.pal");
  for (const char* typed : {"nodir\\x.pal", "file.pal\\x.pal", "Q:\\x.pal"}) {
    EXPECT_EQ(map(typed).error, host::Fault::kPathNotFound) << typed;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostPathTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "FullNames" : "PartByPart";
});

}  // namespace
}  // namespace veldrask::files
