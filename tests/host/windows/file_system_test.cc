// The Windows file system on the real disk, in a folder of its own under
// the temporary folder. Names are full names with CP437 bytes, as the file
// layer hands them over.
#include "host/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "error/numbered_error.h"
#include "files/files.h"
#include "host/windows/wide_names.h"

namespace veldrask::host::windows {
namespace {

namespace fs = std::filesystem;

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock value and the random number together keep two runs at the same time from sharing a
    // folder.
    folder_ = fs::temp_directory_path() /
              ("veldrask-fs-" + std::to_string(stamp) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "sub");
    // Some tests change the current directory, which belongs to the whole process. It is put back
    // in TearDown() before the folder is removed, as Windows does not remove a directory that is
    // some process's current one.
    start_directory_ = fs::current_path();
  }
  void TearDown() override {
    files.reset();  // no handle keeps a file from going
    fs::current_path(start_directory_);
    std::error_code ignored;
    // Windows refuses to delete a file with the read-only attribute, which one test sets, so write
    // permission comes back before remove_all(). The removal reports into an error code that is
    // dropped, so a leftover file does not fail the test.
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder_, ignored);
  }

  // The full name of `name` in the folder, as bytes.
  std::string full(const std::string& name) const { return *wide_to_cp437(folder_.wstring()) + "\\" + name; }

  // Reads through the file system under test. The buffer of four bytes makes a longer file take
  // several reads, which shows that the position advances: ten bytes can come as 4, 4 and 2, and
  // then 0 marks the end.
  std::string read_all(const std::string& name) {
    const Result<Handle> opened = files->open_for_reading(full(name));
    EXPECT_TRUE(opened.ok());
    std::string text;
    std::uint8_t buffer[4];
    for (;;) {
      const Result<std::size_t> got = files->read(opened.value, buffer);
      EXPECT_TRUE(got.ok());
      // A failed read must leave the loop too, or it would repeat forever, since EXPECT_TRUE does
      // not stop the function.
      if (!got.ok() || got.value == 0) break;
      text.append(reinterpret_cast<const char*>(buffer), got.value);
    }
    files->close(opened.value);
    return text;
  }

  // A new file under `name`, made as the file layer makes one: a temporary
  // file given the name.
  Fault make_file(const std::string& name) {
    const Result<Temporary> temporary = files->create_temporary(full(name), false);
    return temporary.ok() ? files->publish(temporary.value, full(name), false) : temporary.error;
  }

  // The names in the folder, as the disk spells them, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  // A write that succeeds but takes fewer bytes than given becomes kOther, so callers need to
  // compare only one Fault.
  Fault write_text(Handle handle, std::string_view text) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const Result<std::size_t> put = files->write(handle, bytes);
    if (put.ok() && put.value != text.size()) return Fault::kOther;
    return put.error;
  }

  fs::path folder_;
  fs::path start_directory_;
  std::unique_ptr<FileSystem> files = make_windows_file_system();
};

TEST_F(WindowsFileSystemTest, CreatesOpensWritesReadsCutsAndCloses) {
  EXPECT_TRUE(files->takes_full_names());
  ASSERT_EQ(make_file("SUNSET.BPA"), Fault::kNone);
  EXPECT_EQ(make_file("SUNSET.BPA"), Fault::kExists);
  EXPECT_EQ(names(), (std::vector<std::string>{"SUNSET.BPA", "sub"}));  // a new file spelled as its full name

  Result<Handle> output = files->open_for_writing(full("SUNSET.BPA"));
  ASSERT_TRUE(output.ok());
  EXPECT_EQ(files->is_character_device(output.value).value, false);
  EXPECT_EQ(write_text(output.value, "ABC\r\nDEF\x1A\xFF"), Fault::kNone);
  EXPECT_EQ(files->close(output.value), Fault::kNone);
  EXPECT_EQ(read_all("SUNSET.BPA"), "ABC\r\nDEF\x1A\xFF");

  // Opening keeps the contents; bytes are read and written where asked,
  // and the cut comes where it is asked for.
  output = files->open_for_update(full("sunset.bpa"));
  ASSERT_TRUE(output.ok());
  EXPECT_EQ(read_all("SUNSET.BPA"), "ABC\r\nDEF\x1A\xFF");
  EXPECT_EQ(files->size_of(output.value).value, 10u);
  std::uint8_t old[3];
  EXPECT_EQ(files->read_at(output.value, 5, old).value, 3u);
  EXPECT_EQ(std::string(old, old + 3), "DEF");
  const std::string_view xy = "xy";
  EXPECT_EQ(files->write_at(output.value, 1, std::span(reinterpret_cast<const std::uint8_t*>(xy.data()), 2)).value, 2u);
  EXPECT_EQ(files->cut_at(output.value, 4), Fault::kNone);
  EXPECT_EQ(files->close(output.value), Fault::kNone);
  EXPECT_EQ(read_all("SUNSET.BPA"), "Axy\r");

  EXPECT_EQ(files->close(output.value), Fault::kBadHandle);
  EXPECT_EQ(files->read(output.value, std::span<std::uint8_t>()).error, Fault::kBadHandle);
}

// A temporary file beside its target, put in its place in one step; a new
// name that came into being meanwhile is not replaced.
TEST_F(WindowsFileSystemTest, TemporaryFilesArePublishedUnderTheirTargetsName) {
  { std::ofstream(folder_ / "SUNSET.BPA") << "old bytes"; }
  const Result<Temporary> first = files->create_temporary(full("SUNSET.BPA"), true);
  const Result<Temporary> second = files->create_temporary(full("NEW.BPA"), false);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.value.path, second.value.path);
  EXPECT_EQ(first.value.path.rfind(full(""), 0), 0u) << first.value.path;
  EXPECT_EQ(write_text(first.value.handle, "new"), Fault::kNone);
  EXPECT_EQ(read_all("SUNSET.BPA"), "old bytes");
  EXPECT_EQ(files->publish(first.value, full("SUNSET.BPA"), true), Fault::kNone);
  EXPECT_EQ(read_all("SUNSET.BPA"), "new");
  { std::ofstream(folder_ / "NEW.BPA") << "theirs"; }
  EXPECT_EQ(files->publish(second.value, full("NEW.BPA"), false), Fault::kExists);
  EXPECT_EQ(read_all("NEW.BPA"), "theirs");
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.BPA", "SUNSET.BPA", "sub"}));
  EXPECT_EQ(files->create_temporary(full("NOWHERE\\X.BPA"), false).error, Fault::kPathNotFound);
  // An old file spelled otherwise than the full name keeps its spelling.
  { std::ofstream(folder_ / "dusk.bpa") << "old bytes"; }
  const Result<Temporary> third = files->create_temporary(full("DUSK.BPA"), true);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(write_text(third.value.handle, "new"), Fault::kNone);
  EXPECT_EQ(files->publish(third.value, full("DUSK.BPA"), true), Fault::kNone);
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.BPA", "SUNSET.BPA", "dusk.bpa", "sub"}));
  EXPECT_EQ(read_all("dusk.bpa"), "new");
}

// Only a plain file with one name is to be replaced; a hard link or a
// symbolic link is written through.
TEST_F(WindowsFileSystemTest, OutputEntries) {
  { std::ofstream(folder_ / "PLAIN.BPA") << "x"; }
  { std::ofstream(folder_ / "sub" / "REAL.BPA") << "x"; }
  fs::create_hard_link(folder_ / "PLAIN.BPA", folder_ / "TWICE.BPA");
  std::error_code linked;
  fs::create_symlink(folder_ / "sub" / "REAL.BPA", folder_ / "LINK.BPA", linked);
  Result<OutputEntry> entry = files->output_entry(full("PLAIN.BPA"));
  ASSERT_TRUE(entry.ok());
  EXPECT_TRUE(entry.value.exists);
  EXPECT_FALSE(entry.value.replaceable);  // it has two names now
  fs::remove(folder_ / "TWICE.BPA");
  EXPECT_TRUE(files->output_entry(full("PLAIN.BPA")).value.replaceable);
  EXPECT_FALSE(files->output_entry(full("MISSING.BPA")).value.exists);
  EXPECT_EQ(files->output_entry(full("SUB")).value.target.kind, EntryKind::kDirectory);
  if (!linked) {
    entry = files->output_entry(full("LINK.BPA"));
    ASSERT_TRUE(entry.ok());
    EXPECT_TRUE(entry.value.exists);
    EXPECT_FALSE(entry.value.replaceable);
  }
}

// Channels over this file system: NAME.BPA held open by another program
// that lets others write is written in place (the replacement is refused);
// held without that, 70 with the old bytes kept. (A folder named like a
// device, con\ramp, is in the batch table, which makes it on the Linux side.)
TEST_F(WindowsFileSystemTest, AHeldFileIsWrittenInPlaceWhereItsHolderAllowsIt) {
  fs::current_path(folder_);
  const auto write_palette = [&](const std::string& name) {
    files::Channels channels(*files);
    try {
      channels.open_channel(name, 2, files::Mode::kOutput);
      channels.write_line_to_channel(2, std::string(768, 'p'));
      channels.close_channels({2});
    } catch (const NumberedError& error) {
      return error.number();
    }
    return err::kNone;
  };
  for (const DWORD sharing : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{FILE_SHARE_READ}}) {
    SCOPED_TRACE(sharing);
    { std::ofstream(folder_ / "HELD.BPA") << std::string(2000, 'o'); }
    const HANDLE held = CreateFileW((folder_ / "HELD.BPA").c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool shares_writing = (sharing & FILE_SHARE_WRITE) != 0;
    EXPECT_EQ(write_palette("held.bpa"), shares_writing ? err::kNone : err::kPermissionDenied);
    CloseHandle(held);
    EXPECT_EQ(read_all("HELD.BPA"), shares_writing ? std::string(768, 'p') + "\r\n" : std::string(2000, 'o'));
  }
}

TEST_F(WindowsFileSystemTest, MissingEntriesAndFoldersHaveTheirFaults) {
  EXPECT_EQ(files->open_for_reading(full("NONE.PAL")).error, Fault::kNotFound);
  EXPECT_EQ(files->status(full("NONE.PAL")).error, Fault::kNotFound);
  EXPECT_EQ(files->open_for_writing(full("NOWHERE\\X.PAL")).error, Fault::kPathNotFound);
  EXPECT_EQ(make_file("NOWHERE\\X.PAL"), Fault::kPathNotFound);

  const Result<FileStatus> folder = files->status(full("SUB"));
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder.value.kind, EntryKind::kDirectory);
  EXPECT_EQ(files->open_for_reading(full("SUB")).error, Fault::kAccessDenied);
}

TEST_F(WindowsFileSystemTest, NameBytesAreCp437Codes) {
  // Code 130 is é; the file system ignores the case of the rest.
  ASSERT_EQ(make_file("CAF\x82.PAL"), Fault::kNone);
  EXPECT_TRUE(fs::exists(folder_ / L"caf\u00E9.pal"));
  { std::ofstream(folder_ / L"sub" / L"\u00E6\u263A.pal") << "x"; }  // codes 145 and 1
  { std::ofstream(folder_ / L"sub" / L"\u65E5\u672C.pal") << "x"; }  // no codes
  const Result<std::vector<std::string>> names = files->list_directory(full("SUB"));
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names.value, (std::vector<std::string>{"\x91\x01.pal"}));
  const Result<Handle> opened = files->open_for_reading(full("SUB\\\x91\x01.PAL"));
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(files->close(opened.value), Fault::kNone);
}

// The file layer refuses output to a read-only file itself: Windows would
// too, but Wine run by root opens it for writing.
TEST_F(WindowsFileSystemTest, TheReadOnlyAttributeIsReported) {
  { std::ofstream(folder_ / "LOCKED.BPA") << "old"; }
  { std::ofstream(folder_ / "OPEN.BPA") << "old"; }
  fs::permissions(folder_ / "LOCKED.BPA", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(files->status(full("LOCKED.BPA")).value.read_only, true);
  EXPECT_EQ(files->status(full("OPEN.BPA")).value.read_only, false);
  EXPECT_EQ(files->output_entry(full("LOCKED.BPA")).value.target.read_only, true);
  EXPECT_EQ(files->output_entry(full("OPEN.BPA")).value.target.read_only, false);
  const Result<Handle> opened = files->open_for_reading(full("LOCKED.BPA"));
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(files->close(opened.value), Fault::kNone);
}

TEST_F(WindowsFileSystemTest, ReservedDeviceNamesAreNoDevicesAndNeverOpened) {
  for (const char* name : {"nul", "NUL.txt", "SUB\\con.pal", "COM1", "LPT9.BPA", "aux .pal", "Prn.", "CONOUT$",
                           "sub\\com9.x.y", "LPT1\\"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files->status(full(name)).error, Fault::kNoDevice);
    EXPECT_EQ(files->open_for_reading(full(name)).error, Fault::kNoDevice);
    EXPECT_EQ(files->open_for_writing(full(name)).error, Fault::kNoDevice);
    EXPECT_EQ(make_file(name), Fault::kNoDevice);
  }
  // Names that only begin like a device's are files.
  for (const char* name : {"NULL.PAL", "COM10", "CONSOLE.BPA", "LPT.PAL", "CON_1.PAL"}) {
    EXPECT_EQ(make_file(name), Fault::kNone) << name;
  }
}

TEST_F(WindowsFileSystemTest, EachDriveHasItsOwnCurrentDirectory) {
  fs::current_path(folder_ / "sub");
  const std::wstring here = fs::current_path().wstring();
  const char drive = static_cast<char>(std::toupper(here[0]));
  const Result<std::string> current = files->current_directory(drive);
  ASSERT_TRUE(current.ok());
  // The result has neither the drive nor the leading backslash: for C:\Temp\sub, substr(3) leaves
  // Temp\sub. At the root nothing is left, so the result there is an empty string.
  EXPECT_EQ(current.value, *wide_to_cp437(here.substr(3)));

  fs::current_path(here.substr(0, 3));
  EXPECT_EQ(files->current_directory(drive).value, "");

  // Another drive that exists has a folder of its own on that drive.
  for (char other = 'A'; other <= 'Z'; ++other) {
    const std::wstring root{static_cast<wchar_t>(other), L':', L'\\'};
    std::error_code error;
    // The first other drive that is a readable directory is checked and ends the loop. On a
    // machine with a single drive this part checks nothing.
    if (other == drive || !fs::is_directory(root, error)) continue;
    const Result<std::string> directory = files->current_directory(other);
    ASSERT_TRUE(directory.ok()) << other;
    EXPECT_TRUE(fs::is_directory(root + cp437_to_wide(directory.value))) << other << ": " << directory.value;
    break;
  }
}

// A folder whose name has no CP437 form is named by its short name, which
// leads to the same folder.
TEST_F(WindowsFileSystemTest, ACurrentFolderWithoutCodesIsNamedByItsShortName) {
  const fs::path folder = folder_ / L"\u0414\u043C\u0438\u0442\u0440\u0438\u0439" / L"\u65E5\u672C";
  fs::create_directories(folder);
  fs::current_path(folder);
  const std::wstring here = fs::current_path().wstring();
  const char drive = static_cast<char>(std::toupper(here[0]));
  const Result<std::string> current = files->current_directory(drive);
  ASSERT_TRUE(current.ok()) << static_cast<int>(current.error);
  const std::wstring named = here.substr(0, 3) + cp437_to_wide(current.value);
  std::error_code error;
  // The text of a short name is up to the file system, so the test asks whether both names lead to
  // the same folder instead of comparing strings.
  EXPECT_TRUE(fs::equivalent(named, folder, error)) << current.value;
  fs::current_path(start_directory_);
}

TEST_F(WindowsFileSystemTest, ADriveThatIsNotThereHasNoCurrentDirectory) {
  char missing = 0;
  for (char letter = 'Y'; letter >= 'B' && missing == 0; --letter) {
    std::error_code error;
    if (!fs::exists(std::wstring{static_cast<wchar_t>(letter), L':', L'\\'}, error)) missing = letter;
  }
  ASSERT_NE(missing, 0) << "every drive letter is taken";
  EXPECT_EQ(files->current_directory(missing).error, Fault::kNoDevice);
  // A name on it is a path not found, whatever is asked of it.
  const std::string on_missing = std::string{missing} + ":\\SUNSET.PAL";
  EXPECT_EQ(files->status(on_missing).error, Fault::kPathNotFound);
  EXPECT_EQ(files->open_for_reading(on_missing).error, Fault::kPathNotFound);
  EXPECT_EQ(files->output_entry(on_missing).error, Fault::kPathNotFound);
  EXPECT_EQ(files->list_directory(std::string{missing} + ":\\").error, Fault::kPathNotFound);
  EXPECT_EQ(files->current_directory('1').error, Fault::kNoDevice);
}

}  // namespace
}  // namespace veldrask::host::windows
