#include <gtest/gtest.h>
#include <cerrno>

#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "support/printers.h"

namespace veldrask::files {
namespace {

struct NameCase {
  std::string name;
  std::string full;  // the expected full name when no error is raised
  int error = 0;     // the expected numbered error
  bool wild = false;
};

// Runs the cases with the working directory `cwd` as drive C:'s current one.
void check_names(const std::string& cwd, const std::vector<NameCase>& cases) {
  host::FakeFileSystem fs;
  fs.set_working_directory(cwd);
  for (const NameCase& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\" in " + cwd);
    int error = 0;
    FullFileName full;
    try {
      full = build_full_file_name(fs, c.name);
    } catch (const NumberedError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(full.name, c.full);
      EXPECT_EQ(full.wild, c.wild);
    }
  }
}

TEST(FullFileName, NamesWithCurrentDirectoryWork) {
  check_names("/WORK", {
                           {"sunset.pal", "C:\\WORK\\SUNSET.PAL"},
                           {"..\\sunset.pal", "C:\\SUNSET.PAL"},
                           {"\\pal\\x.pal", "C:\\PAL\\X.PAL"},
                           {"A:x.pal", "", err::kDeviceUnavailable},  // drive A has no current directory
                           {".pal", "", err::kBadFileName},
                           {"PAL1.PAL.pal", "", err::kBadFileName},
                           {"NINECHARS.pal", "", err::kBadFileName},
                           {"LONGDIRNAME\\x.pal", "C:\\WORK\\LONGDIRN.AME\\X.PAL"},
                           {"a+b.pal", "", err::kBadFileName},
                           {"a;b.pal", "", err::kBadFileName},
                           {"a[b].pal", "", err::kBadFileName},
                           {"a=b.pal", "", err::kBadFileName},
                           {"ab:c.pal", "", err::kBadFileName},
                           {"a b.pal", "C:\\WORK\\A B.PAL"},
                           {"*.pal", "C:\\WORK\\*.PAL", 0, true},
                           {"a?.pal", "C:\\WORK\\A?.PAL", 0, true},
                           {"\\..\\x.pal", "", err::kBadFileName},
                           {"Q:x.pal", "", err::kDeviceUnavailable},
                           {"Q:\\x.pal", "Q:\\X.PAL"},
                           {[] {
                              std::string name;
                              for (int i = 0; i < 61; ++i) name += "a\\";
                              return name;
                            }(),
                            "", err::kBadFileName},
                       });
}

TEST(FullFileName, EveryRefusedCharacter) {
  std::vector<NameCase> cases;
  for (const char c : std::string("\"+,:;<=>[]|\x01\x1f\t")) {
    cases.push_back({std::string("ab") + c + "c", "", err::kBadFileName});
  }
  // Blanks, DEL and bytes from 80h up pass unchanged; only a..z are
  // upper-cased.
  cases.push_back({"\xe4z\x80~!.p", "C:\\WORK\\\xe4Z\x80~!.P"});
  cases.push_back({std::string("a\x7f") + "b", std::string("C:\\WORK\\A\x7f") + "B"});
  check_names("/WORK", cases);
}

TEST(FullFileName, DotPartsAndSeparators) {
  check_names("/WORK", {
                           {".\\x.pal", "C:\\WORK\\X.PAL"},
                           {"a\\.\\.\\b", "C:\\WORK\\A\\B"},
                           {"a\\..\\b", "C:\\WORK\\B"},
                           {"..\\x", "C:\\X"},                    // back to the root
                           {"..\\..\\x", "", err::kBadFileName},  // one step beyond it
                           {"x\\.", "C:\\WORK\\X\\"},             // a last "." or ".." part resolves too
                           {"x\\..", "C:\\WORK\\"},
                           {"..", "C:\\"},
                           {"...", "", err::kBadFileName},  // a third dot
                           {"..x", "", err::kBadFileName},  // a character after ".."
                           {".x", "", err::kBadFileName},
                           {"a.", "C:\\WORK\\A."},
                           {"pal/x.pal", "C:\\WORK\\PAL/X.PAL"},  // "/" separates and stays "/"
                           {"/pal/x.pal", "C:/PAL/X.PAL"},
                           {"sub/../x", "C:\\WORK\\X"},
                           {"c:x", "C:\\WORK\\X"},
                           {"C:", "C:\\WORK\\"},
                           {"*\\x.pal", "C:\\WORK\\*\\X.PAL"},  // the wild mark is the last part's
                           {"x.pal\\*", "C:\\WORK\\X.PAL\\*", 0, true},
                       });
  check_names("/", {
                       {"sunset.pal", "C:\\SUNSET.PAL"},
                       {"..\\x", "", err::kBadFileName},
                   });
  // The host's spelling of the working directory is kept.
  check_names("/home/Work dir", {{"x", "C:\\home\\Work dir\\X"}});
}

// A "\" inside the current folder's own name ends no part: ".." takes that
// folder away whole. The name says how much of it the current folder wrote.
TEST(FullFileName, ABackslashInsideTheCurrentFoldersNameEndsNoPart) {
  check_names("/WORK/a\\b", {
                                {"x", "C:\\WORK\\a\\b\\X"},
                                {"..\\x", "C:\\WORK\\X"},
                                {"..\\..\\x", "C:\\X"},
                                {"..\\..\\..\\x", "", err::kBadFileName},
                            });
  host::FakeFileSystem fs;
  fs.set_working_directory("/WORK/a\\b");
  EXPECT_EQ(build_full_file_name(fs, "x").directory_end, std::string("C:\\WORK\\a\\b\\").size());
  EXPECT_EQ(build_full_file_name(fs, "..\\x").directory_end, std::string("C:\\WORK\\").size());
  EXPECT_EQ(build_full_file_name(fs, "\\x").directory_end, 0u);
}

TEST(FullFileName, EightThreeParts) {
  check_names("/WORK", {
                           {"abcdefgh.pal", "C:\\WORK\\ABCDEFGH.PAL"},
                           {"abcdefghi", "C:\\WORK\\ABCDEFGH.I"},         // the ninth character starts the extension
                           {"abcdefghijklmn", "C:\\WORK\\ABCDEFGH.IJK"},  // cut after three
                           {"abcdefghijkl\\x", "C:\\WORK\\ABCDEFGH.IJK\\X"},
                           {"abcdefghi\\x", "C:\\WORK\\ABCDEFGH.I\\X"},  // in a folder part too
                           {"abcdefghi.x", "", err::kBadFileName},
                           {"sunset.pale", "C:\\WORK\\SUNSET.PAL"},
                           {"a.b.c", "", err::kBadFileName},
                       });
}

TEST(FullFileName, LengthLimit) {
  // "C:" and "\" then 13 folders of 8 characters: 120 characters.
  std::string folders = "\\";
  for (int i = 0; i < 13; ++i) folders += "ABCDEFGH\\";
  ASSERT_EQ(("C:" + folders).size(), 120u);
  check_names("/WORK", {
                           {folders + "ABCDE.PAL", "C:" + folders + "ABCDE.PAL"},  // exactly 129
                           {folders + "ABCDEF.PAL", "", err::kBadFileName},        // 130
                           {folders + "ABCDEFGH", "C:" + folders + "ABCDEFGH"},    // 128
                           {folders + "ABCDEFGHI", "", err::kBadFileName},         // the inserted dot makes 130
                           // "." and ".." parts are taken out again, but count while they are there.
                           {folders + "X\\..\\ABCDE.PAL", "C:" + folders + "ABCDE.PAL"},
                       });
  // A working directory that alone passes the limit.
  check_names("/" + std::string(127, 'w'), {{"x", "", err::kBadFileName}, {"\\x", "C:\\X"}});
}

TEST(FullFileName, NoWorkingDirectoryMeansNoDrive) {
  host::FakeFileSystem fs;
  fs.fail(host::FsCall::kCurrentDirectory, 1, host::Fault::kNotFound);
  try {
    build_full_file_name(fs, "x.pal");
    ADD_FAILURE() << "no error raised";
  } catch (const NumberedError& e) {
    EXPECT_EQ(e.number(), err::kDeviceUnavailable);
  }
  EXPECT_EQ(build_full_file_name(fs, "\\x.pal").name, "C:\\X.PAL");
}

}  // namespace
}  // namespace veldrask::files
