// The POSIX file system in a temporary folder, and its errno table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/file_system.h"
#include "host/posix/posix_faults.h"
#include "host/posix/posix_file_system.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/printers.h"
#include "support/temp_dir.h"

namespace veldrask::host::posix {
namespace {

using namespace std::chrono_literals;
using testing::bytes_of;
using testing::read_some;

TEST(PosixFileSystem, UpdatingKeepsTheOldBytesUntilCut) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  dir.write("f", "0123456789");
  const Result<Handle> handle = fs->open_for_update(dir.file("f"));
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(dir.read("f"), "0123456789");  // opening truncates nothing
  EXPECT_EQ(fs->size_of(handle.value).value, 10u);
  std::uint8_t old[4];
  EXPECT_EQ(fs->read_at(handle.value, 2, old).value, 4u);
  EXPECT_EQ(std::string(old, old + 4), "2345");
  EXPECT_EQ(fs->write_at(handle.value, 2, bytes_of("abc")).value, 3u);
  EXPECT_EQ(dir.read("f"), "01abc56789");
  EXPECT_EQ(fs->cut_at(handle.value, 5), Fault::kNone);
  EXPECT_EQ(dir.read("f"), "01abc");
  EXPECT_EQ(fs->close(handle.value), Fault::kNone);
}

// A new file is a temporary given its name: empty, read and write for all
// less the mask; an old file under the name is no place for a new one.
TEST(PosixFileSystem, ANewFileIsEmptyAndReadAndWriteForAllLessTheMask) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  const auto make_file = [&](const std::string& path) {
    const Result<Temporary> temporary = fs->create_temporary(path, false);
    return temporary.ok() ? fs->publish(temporary.value, path, false) : temporary.error;
  };
  const mode_t old_mask = umask(027);
  EXPECT_EQ(make_file(dir.file("new")), Fault::kNone);
  umask(old_mask);
  EXPECT_EQ(dir.read("new"), "");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  dir.write("old", "keep");
  EXPECT_EQ(make_file(dir.file("old")), Fault::kExists);
  EXPECT_EQ(dir.read("old"), "keep");
  EXPECT_EQ(make_file(dir.file("missing/new")), Fault::kNotFound);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"new", "old"}));
}

// A temporary file has no name until it is published (ext4 and tmpfs make
// unnamed files), which gives it the target's name in one step: a new name,
// or over an old file. Nothing but the published names is ever left.
TEST(PosixFileSystem, TemporaryFilesArePublishedUnderTheirTargetsName) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  dir.write("old", "old bytes");
  const Result<Temporary> first = fs->create_temporary(dir.file("old"), true);
  const Result<Temporary> second = fs->create_temporary(dir.file("new"), false);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"old"});
  struct stat st {};
  ASSERT_EQ(fstat(first.value.handle, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // private until it has the old file's bits
  EXPECT_EQ(fs->write(first.value.handle, bytes_of("new")).value, 3u);
  EXPECT_EQ(fs->publish(first.value, dir.file("old"), true), Fault::kNone);
  EXPECT_EQ(dir.read("old"), "new");
  // A new name that came into being meanwhile is not replaced.
  dir.write("new", "theirs");
  EXPECT_EQ(fs->publish(second.value, dir.file("new"), false), Fault::kExists);
  EXPECT_EQ(dir.read("new"), "theirs");
  std::filesystem::remove(dir.file("new"));
  const Result<Temporary> third = fs->create_temporary(dir.file("new"), false);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(fs->publish(third.value, dir.file("new"), false), Fault::kNone);
  EXPECT_EQ(dir.read("new"), "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(fs->create_temporary(dir.file("missing/new"), false).error, Fault::kNotFound);
}

// The old file's mode bits, set-ID bits included, and its extended
// attributes go onto the temporary; an attribute the temporary has that the
// old file lacks goes.
TEST(PosixFileSystem, PropertiesAreCopiedOntoATemporary) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  dir.write("old", "old");
  ASSERT_EQ(chmod(dir.file("old").c_str(), 06751), 0);
  const bool attributes = setxattr(dir.file("old").c_str(), "user.veldrask", "kept", 4, 0) == 0;
  const Result<Temporary> temporary = fs->create_temporary(dir.file("old"), true);
  ASSERT_TRUE(temporary.ok());
  EXPECT_EQ(fs->copy_properties(temporary.value.handle, dir.file("old")), Fault::kNone);
  struct stat st {};
  ASSERT_EQ(fstat(temporary.value.handle, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 06751u);
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(fgetxattr(temporary.value.handle, "user.veldrask", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
    ASSERT_EQ(removexattr(dir.file("old").c_str(), "user.veldrask"), 0);
    EXPECT_EQ(fs->copy_properties(temporary.value.handle, dir.file("old")), Fault::kNone);
    EXPECT_LT(fgetxattr(temporary.value.handle, "user.veldrask", value, sizeof value), 0);
    // A list of names longer than the first question's buffer.
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("user.veldrask.attribute." + std::to_string(100 + i));
    for (const std::string& name : names) ASSERT_EQ(setxattr(dir.file("old").c_str(), name.c_str(), "v", 1, 0), 0);
    EXPECT_EQ(fs->copy_properties(temporary.value.handle, dir.file("old")), Fault::kNone);
    for (const std::string& name : names) {
      EXPECT_EQ(fgetxattr(temporary.value.handle, name.c_str(), value, sizeof value), 1) << name;
    }
  }
  EXPECT_EQ(fs->close(temporary.value.handle), Fault::kNone);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"old"});
}

// What stands at an output name, a link's last part not followed: only a
// plain file with one name is to be replaced.
TEST(PosixFileSystem, OutputEntries) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/real", "");
  dir.write("plain", "");
  dir.write("twice", "");
  ASSERT_EQ(link(dir.file("twice").c_str(), dir.file("again").c_str()), 0);
  ASSERT_EQ(symlink("sub/real", dir.file("near").c_str()), 0);
  ASSERT_EQ(symlink("nothing", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  const struct {
    const char* name;
    bool exists, dangling, replaceable;
    EntryKind kind;
  } rows[] = {
      {"plain", true, false, true, EntryKind::kRegular},  {"twice", true, false, false, EntryKind::kRegular},
      {"near", true, false, false, EntryKind::kRegular},  {"dangling", true, true, false, EntryKind::kOther},
      {"sub", true, false, false, EntryKind::kDirectory}, {"missing", false, false, false, EntryKind::kRegular},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<OutputEntry> entry = fs->output_entry(dir.file(row.name));
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry.value.exists, row.exists);
    EXPECT_EQ(entry.value.dangling, row.dangling);
    EXPECT_EQ(entry.value.replaceable, row.replaceable);
    EXPECT_EQ(entry.value.target.kind, row.kind);
  }
  EXPECT_EQ(fs->output_entry(dir.file("loop")).error, Fault::kPathNotFound);
  EXPECT_EQ(fs->output_entry(dir.file("plain/x")).error, Fault::kPathNotFound);
  // A file without write bits is read-only for whoever runs, a superuser
  // included, whom the kernel would let write it.
  dir.write("locked", "");
  ASSERT_EQ(chmod(dir.file("locked").c_str(), 0444), 0);
  EXPECT_TRUE(fs->output_entry(dir.file("locked")).value.target.read_only);
  EXPECT_FALSE(fs->output_entry(dir.file("plain")).value.target.read_only);
}

TEST(PosixFileSystem, ReadingAndErrors) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  dir.write("f", "hello");
  const Result<Handle> handle = fs->open_for_reading(dir.file("f"));
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(read_some(*fs, handle.value, 3), "hel");
  // Asking for 512 bytes with two left returns those two, and the next read, at the end of the
  // file, returns none.
  EXPECT_EQ(read_some(*fs, handle.value, 512), "lo");
  EXPECT_EQ(read_some(*fs, handle.value, 512), "");
  EXPECT_FALSE(fs->is_character_device(handle.value).value);
  // The handle was opened for reading only. Which fault comes back is left open here.
  EXPECT_NE(fs->write(handle.value, bytes_of("x")).error, Fault::kNone);
  EXPECT_EQ(fs->close(handle.value), Fault::kNone);

  EXPECT_EQ(fs->open_for_reading(dir.file("missing")).error, Fault::kNotFound);
  EXPECT_EQ(fs->open_for_reading(dir.file("f/x")).error, Fault::kPathNotFound);
  // A plain open() for reading succeeds on a directory, so this refusal takes a check beyond the
  // errno of open(). For writing, open() itself fails with EISDIR.
  EXPECT_EQ(fs->open_for_reading(dir.path()).error, Fault::kAccessDenied);
  EXPECT_EQ(fs->open_for_writing(dir.path()).error, Fault::kAccessDenied);
}

// Only regular files open. Anything else is refused as no disk file, for
// reading and for writing, and at once: an ordinary open of a FIFO waits for
// its peer for ever, so each open runs in a child that is given 3 s.
TEST(PosixFileSystem, EntriesThatAreNoFilesAreRefusedWithoutWaiting) {
  testing::TempDir dir;
  dir.make_fifo("fifo");
  dir.make_socket("socket");
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  for (const std::string& path : {dir.file("fifo"), dir.file("socket"), std::string("/dev/null")}) {
    for (const bool writing : {false, true}) {
      SCOPED_TRACE(path + (writing ? " for writing" : " for reading"));
      const int fault = testing::run_in_child(
          [&] {
            const Result<Handle> opened = writing ? fs->open_for_writing(path) : fs->open_for_reading(path);
            return static_cast<int>(opened.error);
          },
          3s);
      EXPECT_EQ(fault, static_cast<int>(Fault::kNoDevice));
    }
  }
  // A FIFO where the folder's listing has just shown a regular file is
  // refused as much at once: what decides is the entry as it is opened.
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "listed, for writing" : "listed, for reading");
    dir.write("was_a_file", "");
    const int fault = testing::run_in_child(
        [&] {
          if (!fs->list_directory(dir.path()).ok()) return 100;
          if (unlink(dir.file("was_a_file").c_str()) != 0 || mkfifo(dir.file("was_a_file").c_str(), 0600) != 0) {
            return 101;
          }
          const std::string path = dir.file("was_a_file");
          const Result<Handle> opened = writing ? fs->open_for_writing(path) : fs->open_for_reading(path);
          return static_cast<int>(opened.error);
        },
        3s);
    EXPECT_EQ(fault, static_cast<int>(Fault::kNoDevice));
    std::filesystem::remove(dir.file("was_a_file"));
  }
}

// Files are opened non-blocking, which a regular file ignores; a descriptor
// that answers a read with EAGAIN all the same (here an empty pipe) loses
// the flag and is waited for as a blocking read would be: the bytes written
// once it blocks are read, nothing is reported as a failure.
TEST(PosixFileSystem, AReadThatWouldWaitWaitsAsABlockingRead) {
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  std::thread writer([&] {
    // The bytes come only once the read has taken the flag off.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((fcntl(fds[0], F_GETFL) & O_NONBLOCK) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    [[maybe_unused]] const ssize_t put = write(fds[1], "abc", 3);
  });
  std::array<std::uint8_t, 8> buffer{};
  const Result<std::size_t> got = fs->read(fds[0], buffer);
  writer.join();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.value)), "abc");
  EXPECT_EQ(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  close(fds[0]);
  close(fds[1]);
}

TEST(PosixFileSystem, StatusListingAndWorkingDirectory) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = posix::make_file_system();
  dir.write("b", "");
  dir.write("a", "");
  ASSERT_EQ(chmod(dir.file("a").c_str(), 0444), 0);
  std::filesystem::create_directory(dir.file("sub"));

  Result<std::vector<std::string>> names = fs->list_directory(dir.path());
  ASSERT_TRUE(names.ok());
  std::sort(names.value.begin(), names.value.end());
  EXPECT_EQ(names.value, (std::vector<std::string>{"a", "b", "sub"}));
  EXPECT_EQ(fs->list_directory(dir.file("b")).error, Fault::kPathNotFound);

  EXPECT_EQ(fs->status(dir.file("b")).value.kind, EntryKind::kRegular);
  EXPECT_FALSE(fs->status(dir.file("b")).value.read_only);
  EXPECT_TRUE(fs->status(dir.file("a")).value.read_only);
  EXPECT_EQ(fs->status(dir.file("sub")).value.kind, EntryKind::kDirectory);
  EXPECT_EQ(fs->status("/dev/null").value.kind, EntryKind::kCharacterDevice);
  EXPECT_EQ(fs->status(dir.file("missing")).error, Fault::kNotFound);

  Result<std::string> cwd;
  {
    testing::ScopedWorkingDirectory in_sub(dir.file("sub"));
    cwd = fs->current_directory('C');
  }
  // The parts of the working directory, without the drive and the root.
  EXPECT_EQ(cwd.value, full_name_directory(std::filesystem::canonical(dir.file("sub")).string()));
  EXPECT_EQ(cwd.value.find('/'), std::string::npos);
  EXPECT_EQ(fs->current_directory('D').error, Fault::kNoDevice);
  // A name is mapped back onto the reading its full form was built from:
  // the host path comes from the last current_directory() call, whatever
  // the working directory is by then, and the next call reads it anew.
  const std::string sub = std::filesystem::canonical(dir.file("sub")).string();
  const std::string top = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(fs->working_directory().value, sub);
  const testing::ScopedWorkingDirectory in_top(top);
  EXPECT_EQ(fs->current_directory('C').value, full_name_directory(top));
  EXPECT_EQ(fs->working_directory().value, top);
  EXPECT_EQ(posix::make_file_system()->working_directory().value, top);
}

// One row for each kind of fault, with a second errno where two lead to kPathNotFound. EXDEV
// stands for the values that fall through to kOther.
TEST(PosixFaults, ErrnoTable) {
  const struct {
    int errno_value;
    Fault fault;
  } rows[] = {
      {ENOENT, Fault::kNotFound},      {ENOTDIR, Fault::kPathNotFound}, {ELOOP, Fault::kPathNotFound},
      {EMFILE, Fault::kTooManyOpen},   {EISDIR, Fault::kAccessDenied},  {ETXTBSY, Fault::kSharingViolation},
      {EAGAIN, Fault::kLockViolation}, {EDQUOT, Fault::kNoSpace},       {EFBIG, Fault::kTooLarge},
      {EROFS, Fault::kWriteProtected}, {ENXIO, Fault::kNoDevice},       {ENOMEDIUM, Fault::kNotReady},
      {EIO, Fault::kIoError},          {EXDEV, Fault::kOther},  // not in the table
  };
  for (const auto& row : rows) {
    // Names the errno in a failure, since several rows could report the same fault.
    SCOPED_TRACE(row.errno_value);
    EXPECT_EQ(fault_from_errno(row.errno_value), row.fault);
  }
}

}  // namespace
}  // namespace veldrask::host::posix
