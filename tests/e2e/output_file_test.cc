// What the built program leaves of an existing NAME.BPA on the real disk:
// whose it stays, its mode bits, ACL and extended attributes, its other
// names and links, in folders that take no new file or are sticky, on full
// file systems, under size and descriptor limits, and when it is killed at
// any moment of the write. The program under test is the one that
// VELDRASK_PROGRAM names when that is one plain program, else this build's.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/palettes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = [] {
  const std::vector<std::string> command = testing::program_command(VELDRASK_BINARY);
  return command.size() == 1 ? command[0] : std::string(VELDRASK_BINARY);
}();
// The program as any id can start it: a copy in a folder every id may enter,
// for the build's own folder may be closed to others (a private temporary
// folder that holds a whole build).
const std::string& program_for_any_id() {
  static const testing::TempDir folder;
  static const std::string path = [] {
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string copy = folder.file("veldrask");
    fs::copy_file(kProgram, copy);
    return copy;
  }();
  return path;
}
const std::string kNew = testing::sample_palette_bytes();
const std::string kOld(3000, 'o');
// Numeric ids that no test needs to exist as users.
constexpr uid_t kOther = 4242;
constexpr uid_t kThird = 4343;

bool is_root() { return geteuid() == 0; }

struct Limit {
  int resource;
  rlim_t value;
};

struct Options {
  uid_t uid = static_cast<uid_t>(-1);  // run as this user and group (root only)
  std::vector<Limit> limits;
  std::string name = "sunset";
  std::string stderr_path = "/dev/null";
};

Options as_id(uid_t uid, std::vector<Limit> limits = {}) {
  Options options;
  options.uid = uid;
  options.limits = std::move(limits);
  return options;
}

Options limited(int resource, rlim_t value) { return as_id(static_cast<uid_t>(-1), {{resource, value}}); }

Options typing(const std::string& name) {
  Options options;
  options.name = name;
  return options;
}

// Runs the program in `folder` with the name and a carriage return on
// standard input and standard output to a pipe: its exit code, or 128 + n
// when signal n ended it.
int run_in(const std::string& folder, const Options& options = {}) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  const std::string typed = options.name + "\r";
  if (write(in[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return -1;
  close(in[1]);
  const bool other_id = options.uid != static_cast<uid_t>(-1);
  const std::string& program = other_id ? program_for_any_id() : kProgram;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    const int errors = open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errors, STDERR_FILENO);
    close_range(3, ~0U, 0);
    if (chdir(folder.c_str()) != 0) _exit(126);
    signal(SIGXFSZ, SIG_DFL);
    if (other_id && (setgroups(0, nullptr) != 0 || setgid(options.uid) != 0 || setuid(options.uid) != 0)) {
      _exit(125);
    }
    for (const Limit& limit : options.limits) {
      const rlimit value{limit.value, limit.value};
      if (setrlimit(limit.resource, &value) != 0) _exit(124);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string output;
  const int status = testing::collect_until_exit(pid, out[0], 20, output);
  close(out[0]);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// An extended attribute's bytes, or "-" when the file has none of that name.
std::string attribute_of(const std::string& path, const char* name) {
  char value[512];
  const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "-" : std::string(value, static_cast<std::size_t>(size));
}

bool has_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0;
}

// A folder with sunset.pal, and SUNSET.BPA holding the old bytes.
struct Folder {
  Folder() {
    chmod(dir.path().c_str(), 0755);
    dir.write("sunset.pal", testing::sample_palette_text());
    dir.write("SUNSET.BPA", kOld);
  }
  std::string bpa() const { return dir.file("SUNSET.BPA"); }
  testing::TempDir dir;
};

// A tmpfs mounted on a folder for the scope, where the host lets this
// process mount one.
class Tmpfs {
 public:
  Tmpfs(const std::string& folder, const std::string& options) : folder_(folder) {
    fs::create_directory(folder_);
    mounted_ = is_root() && mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (mounted_) chmod(folder_.c_str(), 0755);
  }
  ~Tmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A plain file of the runner's own is replaced; what it had stays: mode
// bits with set-ID bits, owner and group, an extended attribute, an ACL
// whose group entry must not gain the mask's write bit.
TEST(OutputFile, AReplacedFileKeepsEveryProperty) {
  for (const mode_t mode : {04755, 02755, 0640, 0600}) {
    SCOPED_TRACE(std::to_string(mode));
    Folder folder;
    // The group first: giving one clears the set-ID bits.
    const bool grouped = is_root() && chown(folder.bpa().c_str(), 0, kOther) == 0;
    ASSERT_EQ(chmod(folder.bpa().c_str(), mode), 0);
    const bool attributed = setxattr(folder.bpa().c_str(), "user.origin", "palette tool", 12, 0) == 0;
    const struct stat before = stat_of(folder.bpa());
    EXPECT_EQ(run_in(folder.dir.path()), 0);
    const struct stat after = stat_of(folder.bpa());
    EXPECT_EQ(folder.dir.read("SUNSET.BPA"), kNew);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, grouped ? kOther : before.st_gid);
    if (attributed) {
      EXPECT_EQ(attribute_of(folder.bpa(), "user.origin"), "palette tool");
    }
    EXPECT_EQ(folder.dir.names(), (std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}));
  }
  if (!has_tool("setfacl")) GTEST_SKIP() << "setfacl is not installed (Debian package acl)";
  Folder folder;
  ASSERT_EQ(chmod(folder.bpa().c_str(), 0640), 0);
  const std::string set = "setfacl -m u:" + std::to_string(kOther) + ":rw,g::r " + folder.bpa();
  ASSERT_EQ(std::system(set.c_str()), 0);
  const std::string acl = attribute_of(folder.bpa(), "system.posix_acl_access");
  const mode_t mode = stat_of(folder.bpa()).st_mode & 07777;
  EXPECT_EQ(run_in(folder.dir.path()), 0);
  EXPECT_EQ(folder.dir.read("SUNSET.BPA"), kNew);
  EXPECT_EQ(attribute_of(folder.bpa(), "system.posix_acl_access"), acl);
  EXPECT_EQ(stat_of(folder.bpa()).st_mode & 07777, mode);
}

// Another user's file is written in place (root replacing it would make it
// root's); so is a file whose group the runner may not give.
TEST(OutputFile, AnotherUsersFileStaysTheirs) {
  if (!is_root()) GTEST_SKIP() << "needs root to give files to other ids";
  Folder folder;
  ASSERT_EQ(chown(folder.bpa().c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(folder.bpa().c_str(), 0664), 0);
  const ino_t inode = stat_of(folder.bpa()).st_ino;
  EXPECT_EQ(run_in(folder.dir.path()), 0);
  EXPECT_EQ(folder.dir.read("SUNSET.BPA"), kNew);
  EXPECT_EQ(stat_of(folder.bpa()).st_uid, kOther);
  EXPECT_EQ(stat_of(folder.bpa()).st_gid, kOther);
  EXPECT_EQ(stat_of(folder.bpa()).st_ino, inode);

  // The runner's own file in a group it is not in: written in place.
  Folder own;
  ASSERT_EQ(chown(own.dir.path().c_str(), kThird, kThird), 0);
  ASSERT_EQ(chown(own.bpa().c_str(), kThird, kOther), 0);
  ASSERT_EQ(chmod(own.bpa().c_str(), 0664), 0);
  EXPECT_EQ(run_in(own.dir.path(), as_id(kThird)), 0);
  EXPECT_EQ(own.dir.read("SUNSET.BPA"), kNew);
  EXPECT_EQ(stat_of(own.bpa()).st_gid, kOther);
}

// Links are written through, never replaced: a hard link's other name, a
// symbolic link to another folder, to a name of 250 characters and to
// another file system all show the new bytes, and the link stays a link.
TEST(OutputFile, LinksAreWrittenThrough) {
  Folder folder;
  fs::remove(folder.bpa());
  fs::create_directory(folder.dir.file("real"));
  folder.dir.write("real/target.bpa", kOld);
  const std::string long_name = std::string(250, 'n');
  folder.dir.write("real/" + long_name, kOld);
  folder.dir.write("other", kOld);
  Tmpfs tmpfs(folder.dir.file("mnt"), "size=64k");
  if (tmpfs.mounted()) folder.dir.write("mnt/target.bpa", kOld);
  struct Row {
    const char* what;
    std::function<void()> make;
    std::string shows;  // the file in the folder that must show the new bytes
    bool on_tmpfs = false;
  };
  const std::vector<Row> rows = {
      {"a hard link", [&] { ASSERT_EQ(link(folder.dir.file("other").c_str(), folder.bpa().c_str()), 0); }, "other"},
      {"a link to another folder", [&] { ASSERT_EQ(symlink("real/target.bpa", folder.bpa().c_str()), 0); },
       "real/target.bpa"},
      {"a link to a long name", [&] { ASSERT_EQ(symlink(("real/" + long_name).c_str(), folder.bpa().c_str()), 0); },
       "real/" + long_name},
      {"a link to another file system",
       [&] { ASSERT_EQ(symlink(folder.dir.file("mnt/target.bpa").c_str(), folder.bpa().c_str()), 0); },
       "mnt/target.bpa", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.on_tmpfs && !tmpfs.mounted()) continue;
    row.make();
    const bool symbolic = fs::is_symlink(folder.bpa());
    EXPECT_EQ(run_in(folder.dir.path()), 0);
    EXPECT_EQ(folder.dir.read(row.shows), kNew);
    EXPECT_EQ(fs::is_symlink(folder.bpa()), symbolic);
    EXPECT_EQ(folder.dir.read("SUNSET.BPA"), kNew);
    fs::remove(folder.bpa());
  }
  EXPECT_EQ(folder.dir.names(), (std::vector<std::string>{"mnt", "other", "real", "sunset.pal"}));
}

// A link to nothing: 75, and nothing is made where it points (a folder of
// another user's where the runner may write) or beside it.
TEST(OutputFile, ADanglingLinkIsRefusedAndNothingIsMade) {
  Folder folder;
  fs::remove(folder.bpa());
  fs::create_directory(folder.dir.file("private"));
  ASSERT_EQ(chmod(folder.dir.file("private").c_str(), 0700), 0);
  ASSERT_EQ(symlink("private/PLANTED", folder.bpa().c_str()), 0);
  EXPECT_EQ(run_in(folder.dir.path()), 75);
  EXPECT_TRUE(fs::is_empty(folder.dir.file("private")));
  EXPECT_TRUE(fs::is_symlink(folder.bpa()));
  EXPECT_EQ(folder.dir.names(), (std::vector<std::string>{"SUNSET.BPA", "private", "sunset.pal"}));
}

// A sticky folder open to all (as the system's temporary folder is), with
// another id's writable file: written in place, where a rename is refused.
TEST(OutputFile, AnotherIdsFileInAStickyFolderIsWrittenInPlace) {
  if (!is_root()) GTEST_SKIP() << "needs root to run as two other ids";
  Folder folder;
  ASSERT_EQ(chmod(folder.dir.path().c_str(), 01777), 0);
  ASSERT_EQ(chown(folder.bpa().c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(folder.bpa().c_str(), 0666), 0);
  EXPECT_EQ(run_in(folder.dir.path(), as_id(kThird)), 0);
  EXPECT_EQ(folder.dir.read("SUNSET.BPA"), kNew);
  EXPECT_EQ(stat_of(folder.bpa()).st_uid, kOther);
  EXPECT_EQ(folder.dir.names(), (std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}));
}

// A folder that takes no new file, with a writable file: converted in place;
// under a file size limit, 61 and the old file exactly as it was.
TEST(OutputFile, AReadOnlyFolderUnderASizeLimitKeepsTheOldFile) {
  // The superuser writes in any folder: the runs go as another id.
  const uid_t runner = is_root() ? kOther : static_cast<uid_t>(-1);
  for (const rlim_t size : {RLIM_INFINITY, rlim_t{0}, rlim_t{100}, rlim_t{769}}) {
    SCOPED_TRACE(size == RLIM_INFINITY ? std::string("no limit") : std::to_string(size));
    Folder folder;
    ASSERT_EQ(chmod(folder.bpa().c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.dir.path().c_str(), 0555), 0);
    const int code = run_in(folder.dir.path(), as_id(runner, {{RLIMIT_FSIZE, size}}));
    chmod(folder.dir.path().c_str(), 0755);
    EXPECT_EQ(code, size == RLIM_INFINITY ? 0 : 61);
    EXPECT_EQ(folder.dir.read("SUNSET.BPA"), size == RLIM_INFINITY ? kNew : kOld);
    EXPECT_EQ(folder.dir.names(), (std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}));
  }
}

// A tmpfs without a free block, or without a free inode: an old file is
// converted in place; a new name gets 61 or 67 and leaves nothing.
TEST(OutputFile, AFullFileSystemStillTakesAnOldFile) {
  if (!is_root()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  for (const bool inodes : {false, true}) {
    SCOPED_TRACE(inodes ? "no free inode" : "no free block");
    testing::TempDir dir;
    Tmpfs tmpfs(dir.file("mnt"), inodes ? "size=1m,nr_inodes=4" : "size=64k");
    if (!tmpfs.mounted()) GTEST_SKIP() << "this host mounts no tmpfs";
    const std::string mnt = dir.file("mnt");
    std::ofstream(mnt + "/sunset.pal", std::ios::binary) << testing::sample_palette_text();
    std::ofstream(mnt + "/SUNSET.BPA", std::ios::binary) << kOld;
    // Fill what is left: files until no inode, or one file until no block.
    for (int i = 0; inodes; ++i) {
      const int fd = open((mnt + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) break;
      close(fd);
    }
    if (!inodes) {
      const int fd = open((mnt + "/filler").c_str(), O_CREAT | O_WRONLY, 0644);
      const std::string block(4096, 'f');
      while (write(fd, block.data(), block.size()) > 0) {}
      close(fd);
    }
    EXPECT_EQ(run_in(mnt), 0);
    std::ifstream in(mnt + "/SUNSET.BPA", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kNew);
    fs::rename(mnt + "/sunset.pal", mnt + "/dusk.pal");
    EXPECT_EQ(run_in(mnt, typing("dusk")), inodes ? 67 : 61);
    EXPECT_FALSE(fs::exists(mnt + "/DUSK.BPA"));
  }
}

// Descriptor limits from one that lets the program start on: each run ends
// with 0 or 67 "Too many files" (at the palette's open or the output's),
// never 53, with the old file whole when it fails.
TEST(OutputFile, ADescriptorLimitAtEachOpenIsTooManyFiles) {
  bool refused = false;
  bool sanitized = false;
  testing::TempDir logs;
  for (rlim_t limit = 3; limit <= 16; ++limit) {
    SCOPED_TRACE(limit);
    Folder folder;
    Options options = limited(RLIMIT_NOFILE, limit);
    options.stderr_path = logs.file("stderr");
    const int code = run_in(folder.dir.path(), options);
    if (code == 127 || code == 255) continue;  // too few to start at all
    // A sanitizer's run time probes memory through a pipe of its own, and
    // takes an object for a broken one when no descriptor is left for it.
    if (logs.read("stderr").find("runtime error:") != std::string::npos) {
      sanitized = true;
      continue;
    }
    EXPECT_TRUE(code == 0 || code == 67) << code;
    refused = refused || code == 67;
    EXPECT_EQ(folder.dir.read("SUNSET.BPA"), code == 0 ? kNew : kOld);
    EXPECT_EQ(folder.dir.names(), (std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}));
  }
  if (!sanitized) {
    EXPECT_TRUE(refused);
  }
}

// The program run under ptrace and killed with SIGKILL at the entry of its
// nth system call, or not at all (n 0): the number of calls it made before
// it ended, and the call it was killed at.
struct Killed {
  int calls = 0;
  long call = -1;
  bool traced = false;
  int first_open_for_writing = 0;  // the number of the first open of a file to write
};

Killed kill_at_call(const std::string& folder, int nth) {
  Killed result;
  int in[2];
  if (pipe(in) != 0 || write(in[1], "sunset\r", 7) != 7) return result;
  close(in[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close_range(3, ~0U, 0);
    if (chdir(folder.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFSTOPPED(status)) return result;
  result.traced = true;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool entry = true;
  for (int signal_number = 0;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal_number);
    if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
    signal_number = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (WSTOPSIG(status) != SIGTRAP) signal_number = WSTOPSIG(status);
      continue;
    }
    if (entry) {
      ++result.calls;
      user_regs_struct registers{};
      ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
      const bool opens_to_write = (registers.orig_rax == SYS_openat && (registers.rdx & O_ACCMODE) != O_RDONLY) ||
                                  (registers.orig_rax == SYS_open && (registers.rsi & O_ACCMODE) != O_RDONLY);
      if (opens_to_write && result.first_open_for_writing == 0) result.first_open_for_writing = result.calls;
      if (result.calls == nth) {
        result.call = static_cast<long>(registers.orig_rax);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
    }
    entry = !entry;
  }
  return result;
}

// Killed at every system call of a run from a little before its first open
// of a file to write (what comes before only reads), over an old file and
// for a new name: the old file or the new one, whole, and nothing else; a
// temporary file is left only by a kill at the one call between its getting
// a hidden name and the rename over the old file.
TEST(OutputFile, SigkillAtAnyMomentLeavesTheOldFileOrTheNew) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "reads the system call's number from x86-64 registers";
#endif
  for (const bool old_file : {true, false}) {
    SCOPED_TRACE(old_file ? "over an old file" : "for a new name");
    Folder clean;
    if (!old_file) fs::remove(clean.bpa());
    const Killed whole = kill_at_call(clean.dir.path(), 0);
    if (!whole.traced) GTEST_SKIP() << "this host lets no process trace its child";
    ASSERT_GT(whole.first_open_for_writing, 0);
    EXPECT_EQ(clean.dir.read("SUNSET.BPA"), kNew);
    int leftovers = 0;
    for (int nth = std::max(1, whole.first_open_for_writing - 30); nth <= whole.calls; ++nth) {
      Folder folder;
      if (!old_file) fs::remove(folder.bpa());
      const Killed killed = kill_at_call(folder.dir.path(), nth);
      std::vector<std::string> names = folder.dir.names();
      const std::string left = folder.dir.exists("SUNSET.BPA") ? folder.dir.read("SUNSET.BPA") : "-";
      EXPECT_TRUE(left == kNew || left == (old_file ? kOld : "-")) << "killed at call " << nth;
      std::erase(names, "SUNSET.BPA");
      std::erase(names, "sunset.pal");
      if (!names.empty()) {
        ++leftovers;
        EXPECT_TRUE(old_file && killed.call == SYS_rename)
            << "killed at call " << nth << " (" << killed.call << ") left " << names[0];
      }
    }
    EXPECT_LE(leftovers, 1);
  }
}

}  // namespace
}  // namespace veldrask
