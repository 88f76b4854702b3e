// The host file systems: the POSIX one in a temporary folder, and the
// in-memory one with its scripted failures.
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/error_codes.h"
#include "host/fake_file_system.h"
#include "host/file_system.h"
#include "support/temp_dir.h"

namespace veldrask::host {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string read_some(FileSystem& fs, Handle handle, std::size_t count) {
  std::vector<std::uint8_t> buffer(count);
  const Result<std::size_t> got = fs.read(handle, buffer);
  EXPECT_TRUE(got.ok());
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.value));
}

TEST(PosixFileSystem, WritingKeepsTheOldBytesUntilTruncatedAtThePosition) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = make_posix_file_system();
  dir.write("f", "0123456789");
  const Result<Handle> handle = fs->open_for_writing(dir.file("f"));
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(dir.read("f"), "0123456789");   // opening truncates nothing
  const Result<std::size_t> put = fs->write(handle.value, bytes_of("abc"));
  EXPECT_EQ(put.value, 3u);
  EXPECT_EQ(dir.read("f"), "abc3456789");
  EXPECT_EQ(fs->truncate_here(handle.value), 0);
  EXPECT_EQ(dir.read("f"), "abc");
  EXPECT_EQ(fs->close(handle.value), 0);
}

TEST(PosixFileSystem, CreateMakesANewEmptyFileOnly) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = make_posix_file_system();
  const mode_t old_mask = umask(027);
  EXPECT_EQ(fs->create_file(dir.file("new")), 0);
  umask(old_mask);
  EXPECT_EQ(dir.read("new"), "");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  dir.write("old", "keep");
  EXPECT_EQ(fs->create_file(dir.file("old")), EEXIST);
  EXPECT_EQ(dir.read("old"), "keep");
  EXPECT_EQ(fs->create_file(dir.file("missing/new")), ENOENT);
}

TEST(PosixFileSystem, ReadingAndErrors) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = make_posix_file_system();
  dir.write("f", "hello");
  const Result<Handle> handle = fs->open_for_reading(dir.file("f"));
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(read_some(*fs, handle.value, 3), "hel");
  EXPECT_EQ(read_some(*fs, handle.value, 512), "lo");
  EXPECT_EQ(read_some(*fs, handle.value, 512), "");
  EXPECT_FALSE(fs->is_character_device(handle.value).value);
  EXPECT_NE(fs->write(handle.value, bytes_of("x")).error, 0);
  EXPECT_EQ(fs->close(handle.value), 0);

  EXPECT_EQ(fs->open_for_reading(dir.file("missing")).error, ENOENT);
  EXPECT_EQ(fs->open_for_reading(dir.file("f/x")).error, ENOTDIR);
  EXPECT_EQ(fs->open_for_reading(dir.path()).error, EISDIR);
  EXPECT_EQ(fs->open_for_writing(dir.path()).error, EISDIR);

  const Result<Handle> device = fs->open_for_reading("/dev/null");
  ASSERT_TRUE(device.ok());
  EXPECT_TRUE(fs->is_character_device(device.value).value);
  fs->close(device.value);
}

TEST(PosixFileSystem, StatusListingAndWorkingDirectory) {
  testing::TempDir dir;
  const std::unique_ptr<FileSystem> fs = make_posix_file_system();
  dir.write("b", "");
  dir.write("a", "");
  ASSERT_EQ(chmod(dir.file("a").c_str(), 0444), 0);
  std::filesystem::create_directory(dir.file("sub"));

  Result<std::vector<std::string>> names = fs->list_directory(dir.path());
  ASSERT_TRUE(names.ok());
  std::sort(names.value.begin(), names.value.end());
  EXPECT_EQ(names.value, (std::vector<std::string>{"a", "b", "sub"}));
  EXPECT_EQ(fs->list_directory(dir.file("b")).error, ENOTDIR);

  EXPECT_EQ(fs->status(dir.file("b")).value.kind, EntryKind::regular);
  EXPECT_TRUE(fs->status(dir.file("b")).value.writable_by_anyone);
  EXPECT_FALSE(fs->status(dir.file("a")).value.writable_by_anyone);
  EXPECT_EQ(fs->status(dir.file("sub")).value.kind, EntryKind::directory);
  EXPECT_EQ(fs->status("/dev/null").value.kind, EntryKind::character_device);
  EXPECT_EQ(fs->status(dir.file("missing")).error, ENOENT);

  char buffer[4096];
  const std::string old_dir = getcwd(buffer, sizeof buffer) ? buffer : "/";
  ASSERT_EQ(chdir(dir.file("sub").c_str()), 0);
  const Result<std::string> cwd = fs->current_directory();
  [[maybe_unused]] const int ignored = chdir(old_dir.c_str());
  EXPECT_EQ(cwd.value, std::filesystem::canonical(dir.file("sub")).string());
}

TEST(FakeFileSystem, TreeAndHandles) {
  FakeFileSystem fs;
  fs.add_file("/WORK/a.pal", "abc");
  fs.set_working_directory("/WORK");
  EXPECT_EQ(fs.current_directory().value, "/WORK");
  EXPECT_EQ(fs.list_directory("/").value, std::vector<std::string>{"WORK"});
  EXPECT_EQ(fs.status("a.pal").value.kind, EntryKind::regular);   // relative to the working directory
  EXPECT_EQ(fs.status("../WORK/a.pal").error, 0);
  EXPECT_EQ(fs.status("a.pal/x").error, ENOTDIR);
  EXPECT_EQ(fs.open_for_reading("/WORK").error, EISDIR);

  const Result<Handle> in = fs.open_for_reading("a.pal");
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(read_some(fs, in.value, 2), "ab");
  EXPECT_EQ(read_some(fs, in.value, 2), "c");
  EXPECT_EQ(fs.open_handles(), 1u);
  EXPECT_EQ(fs.close(in.value), 0);
  EXPECT_EQ(fs.close(in.value), EBADF);

  EXPECT_EQ(fs.create_file("/WORK/n"), 0);
  EXPECT_EQ(fs.create_file("/WORK/n"), EEXIST);
  EXPECT_EQ(fs.create_file("/NONE/n"), ENOENT);
  const Result<Handle> out = fs.open_for_writing("/WORK/n");
  fs.write(out.value, bytes_of("hello"));
  EXPECT_EQ(fs.contents("/WORK/n"), "hello");
  fs.close(out.value);
  fs.set_mode("/WORK/n", 0444);
  EXPECT_FALSE(fs.status("/WORK/n").value.writable_by_anyone);
}

TEST(FakeFileSystem, ScriptedFailuresShortWritesAndAFullDisk) {
  FakeFileSystem fs;
  fs.add_file("/f", "");
  const Handle h = fs.open_for_writing("/f").value;
  fs.fail(FsCall::write, 2, EIO);
  fs.short_write(3, 2);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 3u);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).error, EIO);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 2u);
  fs.limit_disk(4);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 3u);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 1u);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).error, ENOSPC);
  EXPECT_EQ(fs.contents("/f"), "abc" "ab" "abc" "a");
  EXPECT_EQ(fs.write_sizes(), (std::vector<std::size_t>{3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(fs.calls(FsCall::write), 6);

  fs.fail_from(FsCall::status, 1, EACCES);
  EXPECT_EQ(fs.status("/f").error, EACCES);
  EXPECT_EQ(fs.status("/f").error, EACCES);
  fs.limit_handles(1);
  EXPECT_EQ(fs.open_for_reading("/f").error, EMFILE);
  fs.fail(FsCall::close, 1, EIO);
  EXPECT_EQ(fs.close(h), EIO);
  EXPECT_EQ(fs.open_handles(), 0u);   // given back all the same
}

TEST(DosCondition, ErrnoTable) {
  const struct {
    int errno_value;
    int code;
    int extended;
    int critical;
    bool disk_full;
  } rows[] = {
      {ENOENT, dos::kFileNotFound, dos::kFileNotFound, critical::kNone, false},
      {ENOTDIR, dos::kPathNotFound, dos::kPathNotFound, critical::kNone, false},
      {EMFILE, dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, critical::kNone, false},
      {EISDIR, dos::kAccessDenied, dos::kAccessDenied, critical::kNone, false},
      {ETXTBSY, dos::kAccessDenied, dos::kSharingViolation, critical::kNone, false},
      {EAGAIN, dos::kAccessDenied, dos::kLockViolation, critical::kNone, false},
      {ENOSPC, dos::kAccessDenied, dos::kCannotMakeDirectoryEntry, critical::kNone, true},
      {EROFS, dos::kAccessDenied, dos::kGeneralFailure, critical::kWriteProtected, false},
      {EIO, dos::kAccessDenied, dos::kGeneralFailure, critical::kGeneralFailure, false},
      {EXDEV, dos::kGeneralFailure, dos::kGeneralFailure, critical::kNone, false},   // not in the table
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.errno_value);
    const DosCondition c = dos_condition(row.errno_value);
    EXPECT_EQ(c.code, row.code);
    EXPECT_EQ(c.extended, row.extended);
    EXPECT_EQ(c.critical, row.critical);
    EXPECT_EQ(c.disk_full, row.disk_full);
  }
}

}  // namespace
}  // namespace veldrask::host
