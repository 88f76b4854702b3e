// The build configuration, the manual page, the installed tree, the Debian
// package and the commands the README gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "error/messages.h"
#include "error/numbered_error.h"
#include "main/main_flow.h"
#include "palette/palette.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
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
  const CommandResult result = run_command({"groff", "-man", "-Tascii", "-P-cbou", "-rLL=4000n", kManPage}, scratch);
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
  for (const char* device : {"-Tutf8", "-Tascii"}) {
    const CommandResult groff = run_command({"groff", "-man", device, "-ww", "-z", kManPage}, scratch);
    EXPECT_EQ(groff.status, 0) << device << groff.err;
    EXPECT_EQ(groff.err, "") << device;
  }
  // As man shows it, with groff's warnings on.
  if (on_path("man")) {
    const CommandResult man = run_command({"man", "--warnings", "-l", kManPage}, scratch);
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.err, "");
    EXPECT_NE(man.out.find("veldrask"), std::string::npos);
  }

  if (on_path("mandoc")) {
    const CommandResult mandoc = run_command({"mandoc", "-Tlint", "-W", "warning", kManPage}, scratch);
    EXPECT_EQ(mandoc.status, 0) << mandoc.out << mandoc.err;
    EXPECT_EQ(mandoc.out + mandoc.err, "");
  }
}

TEST(ManPage, HasTheSectionsOfAUserManual) {
  testing::TempDir scratch;
  const std::string page = rendered_page(scratch);
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EDITING KEYS", "BATCH USE", "FILE NAMES",
                              "DIAGNOSTICS", "EXIT STATUS", "FILES", "ENVIRONMENT", "NOTES", "EXAMPLES"}) {
    EXPECT_NE(page.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
}

// The page quotes the program's own texts; a text changed on one side only
// would send a user looking for a message that never appears.
TEST(ManPage, QuotesTheProgramsTextsAndErrorNumbers) {
  testing::TempDir scratch;
  const std::string page = collapse_blanks(rendered_page(scratch));

  for (std::string_view text :
       {palette::kNotJasc, palette::kBadVersion, palette::kBadCount, kPrompt, message_text(msg::kRedoFromStart),
        message_text(msg::kHitAnyKey), message_text(msg::kBreak), message_text(msg::kInitializationError)}) {
    EXPECT_NE(page.find(collapse_blanks(text)), std::string::npos) << text;
  }
  // Each numbered error a user can meet is listed as its number and its text.
  for (int number :
       {err::kIllegalFunctionCall, err::kOverflow, err::kOutOfMemory, err::kTypeMismatch, err::kFileNotFound,
        err::kDiskFull, err::kInputPastEndOfFile, err::kBadFileName, err::kTooManyFiles, err::kDeviceUnavailable,
        err::kPermissionDenied, err::kPathFileAccessError, err::kPathNotFound}) {
    const std::string entry = std::to_string(number) + " " + std::string(message_text(number));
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

// A configure step of the source tree in a new build folder of `scratch`,
// with the compiler and generator of this build and the extra `options`.
struct Configured {
  CommandResult result;
  std::string folder;
};
Configured configure(const std::vector<std::string>& options, const testing::TempDir& scratch,
                     const std::string& name) {
  Configured configured;
  configured.folder = scratch.file(name);
  std::vector<std::string> command = {cmake_tool("CMAKE_COMMAND", "cmake"),
                                      "-S",
                                      kSourceDir,
                                      "-B",
                                      configured.folder,
                                      "-G",
                                      cache_value("CMAKE_GENERATOR"),
                                      "-DCMAKE_CXX_COMPILER=" + cache_value("CMAKE_CXX_COMPILER"),
                                      "-DCMAKE_C_COMPILER=" + cache_value("CMAKE_C_COMPILER")};
  command.insert(command.end(), options.begin(), options.end());
  configured.result = run_command(command, scratch);
  return configured;
}

// Without the test libraries a plain configure still succeeds: it says what
// is missing and how to get it, and builds the program alone, without
// -Werror. Asking for the tests or benchmarks then stops the configure.
TEST(Configure, BuildsTheProgramAloneWhenTheTestLibrariesAreMissing) {
  testing::TempDir scratch;
  const std::vector<std::string> no_libraries = {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                                 "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"};
  const Configured plain = configure(no_libraries, scratch, "plain");
  ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.result.err;
  EXPECT_NE(plain.result.out.find("-- Tests: not built, missing GoogleTest (libgtest-dev libgmock-dev); "
                                  "tools/install-deps.sh test installs them\n"),
            std::string::npos)
      << plain.result.out;
  EXPECT_NE(plain.result.out.find("-- Benchmarks: not built, missing Google Benchmark (libbenchmark-dev); "
                                  "tools/install-deps.sh test installs them\n"),
            std::string::npos)
      << plain.result.out;
  const std::string commands = read_file(plain.folder + "/compile_commands.json");
  EXPECT_NE(commands.find("main/program.cc"), std::string::npos);
  EXPECT_EQ(commands.find("_test.cc"), std::string::npos);
  EXPECT_EQ(commands.find("_bench.cc"), std::string::npos);
  EXPECT_EQ(commands.find("-Werror"), std::string::npos);

  struct Case {
    std::string option;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"-DVELDRASK_TESTS=ON", "VELDRASK_TESTS=ON, but these were not found: GoogleTest"},
           {"-DVELDRASK_BENCH=ON", "VELDRASK_BENCH=ON, but these were not found: Google Benchmark"},
           {"-DVELDRASK_TESTS=yes please", "VELDRASK_TESTS is \"yes please\": it takes AUTO, ON or OFF."}}) {
    std::vector<std::string> options = no_libraries;
    options.push_back(c.option);
    const Configured asked = configure(options, scratch, "asked");
    EXPECT_NE(asked.result.status, 0) << c.option << asked.result.out;
    EXPECT_NE(collapse_blanks(asked.result.err).find(c.message), std::string::npos) << c.option << asked.result.err;
    if (c.option.find("=ON") != std::string::npos) {
      EXPECT_NE(collapse_blanks(asked.result.err).find("tools/install-deps.sh test installs them"), std::string::npos)
          << asked.result.err;
    }
    fs::remove_all(asked.folder);
  }
}

// The version the project states in its top CMakeLists.txt.
std::string project_version() {
  const std::string lists = read_file(kSourceDir + "/CMakeLists.txt");
  const std::string project = "project(veldrask VERSION ";
  const std::size_t version_at = lists.find(project);
  if (version_at == std::string::npos) return {};
  const std::size_t version_from = version_at + project.size();
  return lists.substr(version_from, lists.find_first_not_of("0123456789.", version_from) - version_from);
}

// The text installed at `path`: gzip-compressed without a file name or time
// stamp in its header (so the same text always gives the same bytes), and
// the text of `source` once decompressed.
void expect_compressed(const std::string& path, const std::string& source, const testing::TempDir& scratch) {
  const std::string gz = read_file(path);
  ASSERT_GE(gz.size(), 10u) << path;
  EXPECT_EQ(gz.substr(0, 3), "\x1f\x8b\x08") << path;
  EXPECT_EQ(gz[3] & 0x08, 0) << "a file name in the gzip header of " << path;
  EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << "a time stamp in the gzip header of " << path;
  const CommandResult gunzip = run_command({"gzip", "-dc", path}, scratch);
  ASSERT_EQ(gunzip.status, 0) << gunzip.err;
  EXPECT_EQ(gunzip.out, read_file(source)) << path;
}

// The manual page and the changelog under the installed tree's `share`
// (PREFIX/share or usr/share); the changelog's latest entry is for the
// project's version.
void expect_compressed_texts(const std::string& share, const testing::TempDir& scratch) {
  expect_compressed(share + "/man/man1/veldrask.1.gz", kManPage, scratch);
  const std::string changelog = kSourceDir + "/packaging/changelog";
  expect_compressed(share + "/doc/veldrask/changelog.gz", changelog, scratch);
  EXPECT_TRUE(read_file(changelog).starts_with("veldrask (" + project_version() + ") ")) << changelog;
}

// The copyright file at `path`, in Debian's machine-readable format, holds
// the licence of LICENSE word for word and its copyright line.
void expect_copyright_file(const std::string& path) {
  const std::string copyright = read_file(path);
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
      << copyright;
  const std::string license = read_file(kSourceDir + "/LICENSE");
  const std::string holder = "Copyright (c) ";
  const std::size_t holder_at = license.find(holder);
  ASSERT_NE(holder_at, std::string::npos) << license;
  const std::string holder_line =
      license.substr(holder_at + holder.size(), license.find('\n', holder_at) - holder_at - holder.size());
  EXPECT_NE(copyright.find("\nCopyright: " + holder_line + "\n"), std::string::npos) << copyright;

  const std::string field = "\nLicense: Expat\n";
  const std::size_t field_at = copyright.find(field);
  ASSERT_NE(field_at, std::string::npos) << copyright;
  // The field's lines without their leading blank, " ." standing for an
  // empty line; the field ends at the first line that does not start with a
  // blank.
  std::string text;
  std::istringstream lines(copyright.substr(field_at + field.size()));
  for (std::string line; std::getline(lines, line) && !line.empty() && line[0] == ' ';) {
    text += (line == " ." ? "" : line.substr(1)) + "\n";
  }
  const std::size_t permission_at = license.find("Permission is hereby granted");
  ASSERT_NE(permission_at, std::string::npos) << license;
  EXPECT_EQ(text, license.substr(permission_at));
}

TEST(Install, PutsTheProgramItsManualAndItsLicenceUnderThePrefix) {
  ASSERT_EQ(access(VELDRASK_BINARY, X_OK), 0) << "build the program first";
  testing::TempDir scratch;
  const CommandResult symbols = run_command({"readelf", "-S", "-W", VELDRASK_BINARY}, scratch);
  ASSERT_EQ(symbols.status, 0) << symbols.err;
  ASSERT_NE(symbols.out.find(".symtab"), std::string::npos) << "the built program has a symbol table";

  for (const bool strip : {false, true}) {
    testing::TempDir prefix;
    std::vector<std::string> command = {cmake_tool("CMAKE_COMMAND", "cmake"), "--install", kBuildDir, "--prefix",
                                        prefix.path()};
    if (strip) command.push_back("--strip");
    const CommandResult install = run_command(command, scratch);
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    expect_compressed_texts(prefix.file("share"), scratch);
    expect_copyright_file(prefix.file("share/doc/veldrask/copyright"));
    // The installed program runs on its own: a missing palette is error 53.
    const std::string program = prefix.file("bin/veldrask");
    ASSERT_EQ(access(program.c_str(), X_OK), 0);
    testing::TempDir folder;
    EXPECT_EQ(testing::run_batch(program, folder.path(), "nosuch\r").exit_code, err::kFileNotFound) << strip;
    // --strip takes the symbol table and the compilers' version strings out;
    // a plain install keeps them.
    const CommandResult installed = run_command({"readelf", "-S", "-W", program}, scratch);
    EXPECT_EQ(installed.out.find(".symtab") == std::string::npos, strip) << installed.out;
    EXPECT_EQ(installed.out.find(".comment") == std::string::npos, strip) << installed.out;
  }
}

TEST(DebianPackage, HoldsTheProgramTheManualAndItsDependencies) {
  // dpkg-deb comes with dpkg, on every Debian system.
  ASSERT_TRUE(on_path("dpkg-deb"));
  ASSERT_EQ(access(VELDRASK_BINARY, X_OK), 0) << "build the program first";
  testing::TempDir scratch;
  // The package made twice, into two folders, with the time its entries get.
  testing::TempDir outs[2];
  std::string debs[2];
  for (int i = 0; i < 2; ++i) {
    const CommandResult cpack =
        run_command({"env", "SOURCE_DATE_EPOCH=1000000000", cmake_tool("CMAKE_CPACK_COMMAND", "cpack"), "-G", "DEB",
                     "--config", kBuildDir + "/CPackConfig.cmake", "-B", outs[i].path()},
                    scratch);
    ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;
    for (const fs::directory_entry& entry : fs::directory_iterator(outs[i].path())) {
      if (entry.path().extension() == ".deb") debs[i] = entry.path().string();
    }
    ASSERT_FALSE(debs[i].empty()) << cpack.out;
  }
  const std::string deb = debs[0];
  EXPECT_EQ(read_file(debs[0]), read_file(debs[1]));

  const std::string version = project_version();
  ASSERT_FALSE(version.empty());

  const CommandResult control = run_command({"dpkg-deb", "-f", deb}, scratch);
  ASSERT_EQ(control.status, 0) << control.err;
  EXPECT_NE(control.out.find("Package: veldrask\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Version: " + version + "\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Section: utils\n"), std::string::npos) << control.out;
  // A maintainer with a name and a mail address that could be written to.
  const CommandResult maintainer = run_command({"dpkg-deb", "-f", deb, "Maintainer"}, scratch);
  const std::size_t open = maintainer.out.find(" <");
  const std::size_t at = maintainer.out.find('@');
  EXPECT_TRUE(open != std::string::npos && open > 0 && at > open + 2 && maintainer.out.ends_with(">\n") &&
              maintainer.out.find('.', at) != std::string::npos &&
              maintainer.out.find(".invalid>") == std::string::npos &&
              maintainer.out.find("example.") == std::string::npos)
      << maintainer.out;
  EXPECT_NE(control.out.find("Description: "), std::string::npos) << control.out;
  std::istringstream control_lines(control.out);
  for (std::string line; std::getline(control_lines, line);) EXPECT_LT(line.size(), 80u) << line;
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
  // (the C library always; the others only where they are not linked in),
  // the terminfo library among them, which it loads once a terminal is
  // taken over.
  const CommandResult dynamic = run_command({"objdump", "-p", VELDRASK_BINARY}, scratch);
  ASSERT_EQ(dynamic.status, 0) << dynamic.err;
  std::set<std::string> needed = {VELDRASK_TERMINFO_LIBRARY};
  std::istringstream dynamic_lines(dynamic.out);
  for (std::string line; std::getline(dynamic_lines, line);) {
    std::istringstream words(line);
    std::string key;
    std::string soname;
    if (words >> key >> soname && key == "NEEDED") needed.insert(soname);
  }
  const std::map<std::string, std::string> package_of = {
      {"libc.so.6", "libc6"},           {"libm.so.6", "libc6"},         {"libtinfo.so.6", "libtinfo6"},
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

  // The files, with their modes: an executable program and a readable page;
  // every entry root's and dated SOURCE_DATE_EPOCH, in the order of the names.
  const CommandResult contents = run_command({"env", "TZ=UTC", "dpkg-deb", "-c", deb}, scratch);
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::map<std::string, std::string> modes;
  std::vector<std::string> names;
  std::istringstream listing(contents.out);
  for (std::string line; std::getline(listing, line);) {
    names.push_back(line.substr(line.rfind(' ') + 1));
    modes[names.back()] = line.substr(0, line.find(' '));
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    EXPECT_NE(line.find(" 2001-09-09 01:46 "), std::string::npos) << line;
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << contents.out;
  EXPECT_EQ(modes["./usr/bin/veldrask"], "-rwxr-xr-x") << contents.out;
  EXPECT_EQ(modes["./usr/share/man/man1/veldrask.1.gz"], "-rw-r--r--") << contents.out;
  EXPECT_EQ(modes["./usr/share/doc/veldrask/copyright"], "-rw-r--r--") << contents.out;
  EXPECT_EQ(modes["./usr/share/doc/veldrask/changelog.gz"], "-rw-r--r--") << contents.out;
  EXPECT_EQ(modes["./usr/share/lintian/overrides/veldrask"], "-rw-r--r--") << contents.out;

  // What those files hold.
  testing::TempDir tree;
  const CommandResult extract = run_command({"dpkg-deb", "-x", deb, tree.path()}, scratch);
  ASSERT_EQ(extract.status, 0) << extract.err;
  expect_compressed_texts(tree.file("usr/share"), scratch);
  expect_copyright_file(tree.file("usr/share/doc/veldrask/copyright"));
}

// The manual's header names the version that --version prints.
TEST(ManPage, NamesTheProjectsVersion) {
  const std::string version = project_version();
  ASSERT_FALSE(version.empty());
  const std::string page = read_file(kManPage);
  const std::size_t th = page.find("\n.TH ");
  ASSERT_NE(th, std::string::npos);
  const std::string header = page.substr(th + 1, page.find('\n', th + 1) - th - 1);
  EXPECT_NE(header.find("\"veldrask " + version + "\""), std::string::npos) << header;
}

// .ci/run runs the README's quick start, its test command, its install and
// uninstall lines and the Windows build command as they stand, so that the
// commands a user copies are the ones CI proves.
TEST(Readme, CiRunsTheQuickStartTestInstallAndWindowsBuildCommandsVerbatim) {
  const std::string ci = read_file(kSourceDir + "/.ci/run");
  const struct {
    const char* file;   // the document, under the source folder
    const char* intro;  // its words right before the command
    const char* part;   // something the command holds
  } commands[] = {
      {"README.md", "it writes `examples/SUNSET.BPA`):\n\n    ",
       "--target veldrask && (cd examples && ../build/veldrask)"},
      {"README.md", "Build and run every test:\n\n    ", "ctest"},
      {"README.md", "## Install\n\n    ", "cmake --install build"},
      {"README.md", "uninstall, remove what the install wrote:\n\n    ", "rm -r ~/.local/bin/veldrask"},
      {"docs/windows.md", "tests, which run under Wine):\n\n    ",
       "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake"},
  };
  for (const auto& c : commands) {
    const std::string text = read_file(kSourceDir + "/" + c.file);
    const std::size_t intro_at = text.find(c.intro);
    ASSERT_NE(intro_at, std::string::npos) << c.file << ": " << c.intro;
    const std::size_t command_at = intro_at + std::string(c.intro).size();
    const std::string command = text.substr(command_at, text.find('\n', command_at) - command_at);
    ASSERT_NE(command.find(c.part), std::string::npos) << command;
    EXPECT_NE(ci.find("\n" + command + "\n"), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace veldrask
