// The manual page, the installed tree and the Debian package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "main/main_flow.h"
#include "palette/palette.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "termination/error.h"
#include "termination/termination.h"

namespace veldrask {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = VELDRASK_SOURCE_DIR;
const std::string kManPage = kSourceDir + "/docs/veldrask.1";
// The program is built at the top of the build folder.
const std::string kBuildDir = fs::path(VELDRASK_BINARY).parent_path().string();

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct CommandResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv` (looked up in PATH) with standard input from /dev/null and its
// two output streams collected in files of `scratch`.
CommandResult run_command(const std::vector<std::string>& argv, const testing::TempDir& scratch) {
  const std::string out_path = scratch.file("command.out");
  const std::string err_path = scratch.file("command.err");
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  CommandResult result;
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid) return result;
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A value the build folder's CMake cache holds, such as CMAKE_COMMAND.
std::string cache_value(const std::string& name) {
  std::istringstream cache(read_file(kBuildDir + "/CMakeCache.txt"));
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  }
  return {};
}

std::string cmake_tool(const std::string& cache_name, const std::string& fallback) {
  const std::string tool = cache_value(cache_name);
  return tool.empty() ? fallback : tool;
}

// The page as plain text, one paragraph a line (no filling into short lines,
// hence no hyphenation), as the terminal shows it.
std::string rendered_page(const testing::TempDir& scratch) {
  const CommandResult result =
      run_command({"groff", "-man", "-Tascii", "-P-cbou", "-rLL=4000n", kManPage}, scratch);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

std::string collapse_blanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// True when `text` holds an entry that starts with `tag`: the tag as a word
// of its own, followed by a capitalised word.
bool has_entry(const std::string& text, const std::string& tag) {
  const std::string word = " " + tag + " ";
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t next = at + word.size();
    if (next < text.size() && text[next] >= 'A' && text[next] <= 'Z') return true;
  }
  return false;
}

TEST(ManPage, RendersWithoutWarnings) {
  testing::TempDir scratch;
  const CommandResult groff = run_command({"groff", "-man", "-ww", "-z", kManPage}, scratch);
  EXPECT_EQ(groff.status, 0) << groff.err;
  EXPECT_EQ(groff.err, "");

  if (on_path("mandoc")) {
    const CommandResult mandoc = run_command({"mandoc", "-Tlint", "-W", "warning", kManPage}, scratch);
    EXPECT_EQ(mandoc.status, 0) << mandoc.out << mandoc.err;
    EXPECT_EQ(mandoc.out + mandoc.err, "");
  }
}

TEST(ManPage, HasTheSectionsOfAUserManual) {
  testing::TempDir scratch;
  const std::string page = rendered_page(scratch);
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EDITING KEYS", "BATCH USE", "FILE NAMES",
                              "DIAGNOSTICS", "EXIT STATUS", "FILES", "ENVIRONMENT", "NOTES", "EXAMPLES"}) {
    EXPECT_NE(page.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
}

// The page quotes the program's own texts; a text changed on one side only
// would send a user looking for a message that never appears.
TEST(ManPage, QuotesTheProgramsTextsAndErrorNumbers) {
  testing::TempDir scratch;
  const std::string page = collapse_blanks(rendered_page(scratch));

  for (std::string_view text : {palette::kNotJasc, palette::kBadVersion, palette::kBadCount, kPrompt,
                                termination::message_text(0x8000), termination::message_text(0x8007),
                                termination::message_text(0x800D), termination::message_text(0x9801)}) {
    EXPECT_NE(page.find(collapse_blanks(text)), std::string::npos) << text;
  }
  // Each numbered error a user can meet is listed as its number and its text.
  for (int number : {err::kIllegalFunctionCall, err::kOverflow, err::kOutOfMemory, err::kTypeMismatch,
                     err::kFileNotFound, err::kDiskFull, err::kInputPastEndOfFile, err::kBadFileName,
                     err::kTooManyFiles, err::kDeviceUnavailable, err::kPermissionDenied,
                     err::kPathFileAccessError, err::kPathNotFound}) {
    const std::string entry = std::to_string(number) + " " + std::string(termination::message_text(0x1000 + number));
    EXPECT_NE(page.find(" " + entry + " "), std::string::npos) << entry;
  }
  // The exit statuses, each at the start of its entry.
  const std::size_t exit_status = page.find(" EXIT STATUS ");
  ASSERT_NE(exit_status, std::string::npos);
  const std::string exit_section = page.substr(exit_status, page.find(" FILES ", exit_status) - exit_status);
  for (int code : {termination::kExitConverted, termination::kExitRejected, termination::kExitBreak,
                   termination::kExitStartupFailure}) {
    EXPECT_TRUE(has_entry(exit_section, std::to_string(code))) << code << " in " << exit_section;
  }
}

// The report lines shown in the page are the ones the program writes,
// blanks and address included.
TEST(ManPage, ShowsTheReportsTheProgramWrites) {
  testing::TempDir scratch;
  const std::string page = rendered_page(scratch);
  for (const char* name : {"nosuch", "sunset_v2"}) {
    testing::TempDir folder;
    const testing::BatchResult run = testing::run_batch(VELDRASK_BINARY, folder.path(), std::string(name) + "\r");
    std::string report = run.output.substr(run.output.rfind("\r\n", run.output.size() - 3) + 2);
    ASSERT_GE(report.size(), 2u) << run.output;
    report.resize(report.size() - 2);
    EXPECT_NE(page.find(report + "\n"), std::string::npos) << name << ": " << report;
  }
}

TEST(Install, PutsTheProgramAndItsManualUnderThePrefix) {
  testing::TempDir prefix;
  testing::TempDir scratch;
  ASSERT_EQ(access(VELDRASK_BINARY, X_OK), 0) << "build the program first";
  const CommandResult install =
      run_command({cmake_tool("CMAKE_COMMAND", "cmake"), "--install", kBuildDir, "--prefix", prefix.path()}, scratch);
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  EXPECT_EQ(read_file(prefix.file("share/man/man1/veldrask.1")), read_file(kManPage));
  // The installed program runs on its own: a missing palette is error 53.
  const std::string program = prefix.file("bin/veldrask");
  ASSERT_EQ(access(program.c_str(), X_OK), 0);
  testing::TempDir folder;
  EXPECT_EQ(testing::run_batch(program, folder.path(), "nosuch\r").exit_code, err::kFileNotFound);
}

TEST(DebianPackage, HoldsTheProgramTheManualAndItsDependencies) {
  // dpkg-deb comes with dpkg, on every Debian system.
  ASSERT_TRUE(on_path("dpkg-deb"));
  ASSERT_EQ(access(VELDRASK_BINARY, X_OK), 0) << "build the program first";
  testing::TempDir out;
  testing::TempDir scratch;
  const CommandResult cpack = run_command({cmake_tool("CMAKE_CPACK_COMMAND", "cpack"), "-G", "DEB", "--config",
                                           kBuildDir + "/CPackConfig.cmake", "-B", out.path()},
                                          scratch);
  ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;

  std::string deb;
  for (const fs::directory_entry& entry : fs::directory_iterator(out.path())) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << cpack.out;

  // The version the project states.
  const std::string lists = read_file(kSourceDir + "/CMakeLists.txt");
  const std::string project = "project(veldrask VERSION ";
  const std::size_t version_at = lists.find(project);
  ASSERT_NE(version_at, std::string::npos);
  const std::size_t version_from = version_at + project.size();
  const std::string version =
      lists.substr(version_from, lists.find_first_not_of("0123456789.", version_from) - version_from);
  ASSERT_FALSE(version.empty());

  const CommandResult control = run_command({"dpkg-deb", "-f", deb}, scratch);
  ASSERT_EQ(control.status, 0) << control.err;
  EXPECT_NE(control.out.find("Package: veldrask\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Version: " + version + "\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Section: utils\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Maintainer: "), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Description: "), std::string::npos) << control.out;
  // The package names of the Depends field, without their versions.
  std::set<std::string> depends;
  const CommandResult depends_field = run_command({"dpkg-deb", "-f", deb, "Depends"}, scratch);
  std::istringstream entries(depends_field.out);
  for (std::string entry; std::getline(entries, entry, ',');) {
    std::istringstream words(entry);
    std::string name;
    words >> name;
    depends.insert(name);
  }
  // Exactly the packages of the shared libraries the program loads are named
  // (the C library always; the others only where they are not linked in).
  const CommandResult dynamic = run_command({"objdump", "-p", VELDRASK_BINARY}, scratch);
  ASSERT_EQ(dynamic.status, 0) << dynamic.err;
  std::set<std::string> needed;
  std::istringstream dynamic_lines(dynamic.out);
  for (std::string line; std::getline(dynamic_lines, line);) {
    std::istringstream words(line);
    std::string key;
    std::string soname;
    if (words >> key >> soname && key == "NEEDED") needed.insert(soname);
  }
  const std::map<std::string, std::string> package_of = {
      {"libc.so.6", "libc6"},           {"libm.so.6", "libc6"},          {"libtinfo.so.6", "libtinfo6"},
      {"libstdc++.so.6", "libstdc++6"}, {"libgcc_s.so.1", "libgcc-s1"},
  };
  std::set<std::string> wanted;
  for (const std::string& soname : needed) {
    if (package_of.count(soname) != 0) wanted.insert(package_of.at(soname));
  }
  EXPECT_EQ(wanted.count("libc6"), 1u) << dynamic.out;
  for (const auto& [soname, package] : package_of) {
    EXPECT_EQ(depends.count(package), wanted.count(package))
        << package << " in " << depends_field.out << " for " << dynamic.out;
  }

  // The files, with their modes: an executable program and a readable page.
  const CommandResult contents = run_command({"dpkg-deb", "-c", deb}, scratch);
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::map<std::string, std::string> modes;
  std::istringstream listing(contents.out);
  for (std::string line; std::getline(listing, line);) {
    modes[line.substr(line.rfind(' ') + 1)] = line.substr(0, line.find(' '));
  }
  EXPECT_EQ(modes["./usr/bin/veldrask"], "-rwxr-xr-x") << contents.out;
  EXPECT_EQ(modes["./usr/share/man/man1/veldrask.1"], "-rw-r--r--") << contents.out;
}

}  // namespace
}  // namespace veldrask
