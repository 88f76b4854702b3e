// The in-memory file system of the tests with its scripted failures, and
// the parts of a host path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_file_system.h"
#include "host/file_system.h"
#include "support/file_bytes.h"
#include "support/printers.h"

namespace veldrask::host {
namespace {

using testing::bytes_of;
using testing::read_some;

TEST(FakeFileSystem, TreeAndHandles) {
  FakeFileSystem fs;
  fs.add_file("/WORK/a.pal", "abc");
  fs.set_working_directory("/WORK");
  EXPECT_EQ(fs.current_directory('C').value, "WORK");
  // Only the drive asked for differs from the line above, so a missing drive must be reported as
  // such and not as an empty path.
  EXPECT_EQ(fs.current_directory('A').error, Fault::kNoDevice);
  EXPECT_EQ(fs.list_directory("/").value, std::vector<std::string>{"WORK"});
  EXPECT_EQ(fs.status("a.pal").value.kind, EntryKind::kRegular);  // relative to the working directory
  EXPECT_EQ(fs.status("../WORK/a.pal").error, Fault::kNone);
  // The path runs on through a regular file, which gives kPathNotFound, where a missing parent
  // directory below gives kNotFound.
  EXPECT_EQ(fs.status("a.pal/x").error, Fault::kPathNotFound);
  EXPECT_EQ(fs.open_for_reading("/WORK").error, Fault::kAccessDenied);

  const Result<Handle> in = fs.open_for_reading("a.pal");
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(read_some(fs, in.value, 2), "ab");
  // The handle keeps its position: of the three bytes "abc" one is left, so a read of two comes
  // back short.
  EXPECT_EQ(read_some(fs, in.value, 2), "c");
  EXPECT_EQ(fs.open_handles(), 1u);
  EXPECT_EQ(fs.close(in.value), Fault::kNone);
  EXPECT_EQ(fs.close(in.value), Fault::kBadHandle);

  // A new file is a temporary given its name.
  const auto make_file = [&fs](const std::string& path) {
    // A failure to create the temporary is returned as it is, and publish runs only on a valid
    // one.
    const Result<Temporary> temporary = fs.create_temporary(path, false);
    return temporary.ok() ? fs.publish(temporary.value, path, false) : temporary.error;
  };
  EXPECT_EQ(make_file("/WORK/n"), Fault::kNone);
  EXPECT_EQ(make_file("/WORK/n"), Fault::kExists);
  EXPECT_EQ(make_file("/NONE/n"), Fault::kNotFound);
  // Neither the published file nor the two failed attempts may leave a handle behind.
  EXPECT_EQ(fs.open_handles(), 0u);
  const Result<Handle> out = fs.open_for_writing("/WORK/n");
  fs.write(out.value, bytes_of("hello"));
  // Read before the close: written bytes show in the file at once.
  EXPECT_EQ(fs.contents("/WORK/n"), "hello");
  fs.close(out.value);
  fs.set_mode("/WORK/n", 0444);
  EXPECT_TRUE(fs.status("/WORK/n").value.read_only);
}

TEST(FakeFileSystem, ScriptedFailuresShortWritesAndAFullDisk) {
  FakeFileSystem fs;
  fs.add_file("/f", "");
  const Handle h = fs.open_for_writing("/f").value;
  // Calls are counted from 1, so the first write passes, the second fails and the third takes two
  // of its three bytes.
  fs.fail(FsCall::kWrite, 2, Fault::kIoError);
  fs.short_write(3, 2);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 3u);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).error, Fault::kIoError);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 2u);
  // The limit counts bytes from here on, not the five already in the file: three fit, then one of
  // three, then none.
  fs.limit_disk(4);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 3u);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).value, 1u);
  EXPECT_EQ(fs.write(h, bytes_of("abc")).error, Fault::kNoSpace);
  EXPECT_EQ(fs.contents("/f"),
            "abc"
            "ab"
            "abc"
            "a");
  // These are the sizes asked for, so short and failed writes stand here with their full 3.
  EXPECT_EQ(fs.write_sizes(), (std::vector<std::size_t>{3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(fs.calls(FsCall::kWrite), 6);

  fs.fail_from(FsCall::kStatus, 1, Fault::kAccessDenied);
  EXPECT_EQ(fs.status("/f").error, Fault::kAccessDenied);
  EXPECT_EQ(fs.status("/f").error, Fault::kAccessDenied);
  // The handle h is still open and uses up the limit of one.
  fs.limit_handles(1);
  EXPECT_EQ(fs.open_for_reading("/f").error, Fault::kTooManyOpen);
  fs.fail(FsCall::kClose, 1, Fault::kIoError);
  EXPECT_EQ(fs.close(h), Fault::kIoError);
  EXPECT_EQ(fs.open_handles(), 0u);  // given back all the same
}

TEST(FullNameDirectory, PartsBetweenBackslashes) {
  EXPECT_EQ(full_name_directory("/"), "");
  EXPECT_EQ(full_name_directory("/home/user/pals"), "home\\user\\pals");
  EXPECT_EQ(full_name_directory("/home/user/pals/"), "home\\user\\pals");
  // Empty parts between doubled slashes are dropped, as are the leading and trailing ones above.
  EXPECT_EQ(full_name_directory("//a//b"), "a\\b");
}

}  // namespace
}  // namespace veldrask::host
