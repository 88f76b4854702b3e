// Full names placed part by part on a POSIX host's file system, which tells
// the case of letters apart, in a temporary folder.
#include "files/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "error/numbered_error.h"
#include "files/files.h"
#include "support/host_file_system.h"
#include "support/printers.h"
#include "support/temp_dir.h"

namespace veldrask::files {
namespace {

class PosixHostPathTest : public ::testing::Test {
 protected:
  // The full name of `rest` inside the temporary folder.
  std::string full(const std::string& rest) const { return "C:" + dir_.path() + "\\" + rest; }
  HostPath map(const std::string& rest) { return map_to_host_path(*fs_, FullFileName{full(rest)}); }
  void make_folder(const std::string& name) const { std::filesystem::create_directory(dir_.file(name)); }

  testing::TempDir dir_;
  std::unique_ptr<host::FileSystem> fs_ = testing::make_host_file_system();
};

TEST_F(PosixHostPathTest, PartsMatchIgnoringLetterCase) {
  make_folder("Pal");
  dir_.write("Pal/Sunset.pal", "");
  const HostPath found = map("PAL\\SUNSET.PAL");
  EXPECT_EQ(found.error, host::Fault::kNone);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, dir_.file("Pal/Sunset.pal"));
  // "/" separates parts as "\" does.
  EXPECT_EQ(map("PAL/SUNSET.PAL").path, dir_.file("Pal/Sunset.pal"));
}

TEST_F(PosixHostPathTest, OfSeveralMatchesTheExactSpellingElseTheFirstInByteOrder) {
  dir_.write("sunset.PAL", "");
  dir_.write("Sunset.pal", "");
  dir_.write("sUNSET.pal", "");
  EXPECT_EQ(map("SUNSET.PAL").path, dir_.file("Sunset.pal"));  // "S" sorts before "s"
  dir_.write("SUNSET.PAL", "");
  EXPECT_EQ(map("SUNSET.PAL").path, dir_.file("SUNSET.PAL"));
  EXPECT_EQ(map("sUNSET.pal").path, dir_.file("sUNSET.pal"));  // an exact host spelling, as a working directory has
}

// The kind the step needs comes before the other rules: a file for the last
// part, a folder on the way; with none of that kind, the rules as before.
TEST_F(PosixHostPathTest, OfSeveralMatchesTheKindTheStepNeedsComesFirst) {
  make_folder("P.PAL");
  dir_.write("p.pal", "");
  EXPECT_EQ(map("P.PAL").path, dir_.file("p.pal"));
  dir_.write("pals", "");
  make_folder("PALS");
  make_folder("Pals");
  dir_.write("PALS/x.pal", "");
  EXPECT_EQ(map("pals\\X.PAL").path, dir_.file("PALS/x.pal"));
  // Only folders match: the rules pick among them.
  make_folder("ONLY");
  make_folder("only");
  EXPECT_EQ(map("ONLY").path, dir_.file("ONLY"));
  EXPECT_EQ(map("Only").path, dir_.file("ONLY"));
}

// By the 8.3 rule a part "PALS." is "PALS".
TEST_F(PosixHostPathTest, APartEndingInADotIsThePartWithoutIt) {
  make_folder("pals");
  dir_.write("pals/ramp.pal", "");
  EXPECT_EQ(map("PALS.\\RAMP.PAL").path, dir_.file("pals/ramp.pal"));
  EXPECT_EQ(map("pals.\\RAMP.PAL").path, dir_.file("pals/ramp.pal"));
  EXPECT_EQ(map("PALS..\\RAMP.PAL").error, host::Fault::kPathNotFound);
}

TEST_F(PosixHostPathTest, MissingFileKeepsTheFullNamesSpelling) {
  dir_.write("other.bpa", "");
  const HostPath place = map("SUNSET.BPA");
  EXPECT_EQ(place.error, host::Fault::kNone);
  EXPECT_FALSE(place.exists);
  EXPECT_EQ(place.path, dir_.file("SUNSET.BPA"));
}

TEST_F(PosixHostPathTest, OnlyAsciiLettersIgnoreCase) {
  dir_.write(
      "\xe4"
      "b.pal",
      "");  // a byte from 80h up is compared as it is
  EXPECT_TRUE(map("\xe4"
                  "B.PAL")
                  .exists);
  EXPECT_FALSE(map("\xc4"
                   "B.PAL")
                   .exists);
}

TEST_F(PosixHostPathTest, PathNotFound) {
  dir_.write("file.pal", "");
  for (const char* rest : {"NODIR\\X.PAL", "FILE.PAL\\X.PAL", "\\X.PAL", "X\\"}) {
    EXPECT_EQ(map(rest).error, host::Fault::kPathNotFound) << rest;
  }
  EXPECT_EQ(map_to_host_path(*fs_, FullFileName{"Q:\\X.PAL"}).error, host::Fault::kPathNotFound);
}

}  // namespace
}  // namespace veldrask::files
