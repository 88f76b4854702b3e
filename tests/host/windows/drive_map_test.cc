// Drives and current directories over scripted answers of the path calls:
// a current folder on a share, deep current folders with and without short
// names.
#include "host/windows/drive_map.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace veldrask::host::windows {
namespace {

class FakePaths final : public PathApi {
 public:
  std::optional<std::wstring> current_directory() override { return here; }
  std::optional<std::wstring> full_path(const std::wstring& name) override {
    const auto it = full.find(name);
    if (it == full.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::wstring> short_path(const std::wstring& path) override {
    const auto it = shorts.find(path);
    if (it == shorts.end()) return std::nullopt;
    return it->second;
  }
  bool drive_exists(wchar_t letter) override { return drives.count(letter) != 0; }

  std::wstring here;
  std::map<std::wstring, std::wstring> full;    // "D:" -> "D:\games"
  std::map<std::wstring, std::wstring> shorts;  // long path -> short path
  std::set<wchar_t> drives{L'C', L'D', L'Z'};
};

TEST(DriveMap, ALetteredCurrentFolderIsWindowsOwn) {
  FakePaths paths;
  paths.here = L"D:\\games\\pals";
  paths.full[L"D:"] = L"D:\\games\\pals";
  paths.full[L"C:"] = L"C:\\Users\\ren\u00E9e";
  DriveMap drives(paths);
  EXPECT_EQ(drives.current_drive(), 'D');
  EXPECT_EQ(drives.current_directory('D').value, "games\\pals");
  EXPECT_EQ(drives.current_directory('C').value,
            "Users\\ren\x82"
            "e");
  EXPECT_EQ(drives.current_directory('Q').error, Fault::kNoDevice);
  EXPECT_EQ(drives.host_path(L"D:\\GAMES\\X.PAL"), L"D:\\GAMES\\X.PAL");
  EXPECT_FALSE(drives.drive_exists(L'Y'));
}

// A share has no letter: the run gives it the last free one, whose root is
// the share's root, and turns that letter back into the share.
TEST(DriveMap, AShareGetsALetterOfTheRunsOwn) {
  for (const std::wstring share : {L"\\\\server\\share", L"\\\\wsl$\\Debian", L"\\\\?\\UNC\\server\\share"}) {
    SCOPED_TRACE(std::string(share.begin(), share.end()));
    FakePaths paths;
    paths.here = share + L"\\home\\pals";
    DriveMap drives(paths);
    EXPECT_EQ(drives.current_drive(), 'Y');  // Z: is taken
    EXPECT_TRUE(drives.drive_exists(L'Y'));
    EXPECT_TRUE(drives.drive_exists(L'y'));
    EXPECT_EQ(drives.current_directory('Y').value, "home\\pals");
    EXPECT_EQ(drives.host_path(L"Y:\\HOME\\PALS\\X.PAL"), share + L"\\HOME\\PALS\\X.PAL");
    EXPECT_EQ(drives.host_path(L"y:\\X.PAL"), share + L"\\X.PAL");
    EXPECT_EQ(drives.host_path(L"Z:\\X.PAL"), L"Z:\\X.PAL");
    paths.here = share;
    EXPECT_EQ(drives.current_directory('Y').value, "");
  }
  EXPECT_EQ(network_root_length(L"\\\\server"), 0u);
  EXPECT_EQ(network_root_length(L"\\\\server\\"), 0u);
  EXPECT_EQ(network_root_length(L"\\\\.\\pipe\\x"), 0u);
  EXPECT_EQ(network_root_length(L"C:\\x"), 0u);
}

TEST(DriveMap, WithEveryLetterTakenAShareFallsBackToC) {
  FakePaths paths;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) paths.drives.insert(letter);
  paths.here = L"\\\\server\\share\\dir";
  DriveMap drives(paths);
  EXPECT_EQ(drives.current_drive(), 'C');
}

// A current folder that leaves no room for an 8.3 name in 129 characters is
// named by its short form where there is one; else the long form stands (and
// the names in it are refused as too long).
TEST(DriveMap, ADeepCurrentFolderIsNamedByItsShortForm) {
  const std::wstring deep =
      L"C:\\Users\\someone\\OneDrive - Example Company\\Documents\\"
      L"Palettes for the game\\Work in progress\\Sunset variations\\Final version";
  ASSERT_GT(deep.size(), 3u + 113u);  // with "\\" and 12 characters, past 129
  FakePaths paths;
  paths.here = deep;
  paths.full[L"C:"] = deep;
  DriveMap drives(paths);
  EXPECT_EQ(drives.current_directory('C').value, std::string(deep.begin() + 3, deep.end()));

  paths.shorts[deep] = L"C:\\Users\\someone\\ONEDRI~1\\DOCUME~1\\PALETT~1\\WORKIN~1\\SUNSET~1\\FINALV~1";
  EXPECT_EQ(drives.current_directory('C').value,
            "Users\\someone\\ONEDRI~1\\DOCUME~1\\PALETT~1\\WORKIN~1\\SUNSET~1\\FINALV~1");

  // A folder that fits keeps its long name, short name or not.
  paths.full[L"C:"] = L"C:\\Users\\someone\\Palettes";
  paths.shorts[L"C:\\Users\\someone\\Palettes"] = L"C:\\Users\\someone\\PALETT~1";
  EXPECT_EQ(drives.current_directory('C').value, "Users\\someone\\Palettes");

  // On a share, the short form is looked for the same way.
  const std::wstring share_deep = L"\\\\server\\share" + deep.substr(2);
  paths.here = share_deep;
  paths.shorts[share_deep] =
      L"\\\\server\\share\\Users\\someone\\ONEDRI~1\\DOCUME~1\\PALETT~1\\WORKIN~1\\SUNSET~1\\FINALV~1";
  const char own = drives.current_drive();
  EXPECT_EQ(drives.current_directory(own).value,
            "Users\\someone\\ONEDRI~1\\DOCUME~1\\PALETT~1\\WORKIN~1\\SUNSET~1\\FINALV~1");
}

// "C:\", the parts, "\" and the longest 8.3 name (12) fill 129 characters
// when the parts hold 113: up to there the long form stands, from 114 on the
// short one does.
TEST(DriveMap, TheShortFormStartsWhereTheLongOneLeavesNoRoom) {
  const struct {
    std::size_t parts;
    bool long_form;
  } rows[] = {{112, true}, {113, true}, {114, false}, {115, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.parts);
    const std::wstring parts = L"Palettes\\" + std::wstring(row.parts - 9, L'x');
    FakePaths paths;
    paths.here = L"C:\\" + parts;
    paths.full[L"C:"] = paths.here;
    paths.shorts[paths.here] = L"C:\\PALETT~1\\XXXXXX~1";
    DriveMap drives(paths);
    EXPECT_EQ(drives.current_directory('C').value,
              row.long_form ? std::string(parts.begin(), parts.end()) : "PALETT~1\\XXXXXX~1");
  }
}

TEST(DriveMap, AFolderWithoutCodesIsNamedByItsShortFormOrNotAtAll) {
  FakePaths paths;
  paths.here = L"C:\\Users\\\u0414\u043C\u0438\u0442\u0440\u0438\u0439";
  paths.full[L"C:"] = paths.here;
  DriveMap drives(paths);
  EXPECT_EQ(drives.current_directory('C').error, Fault::kPathNotFound);
  paths.shorts[paths.here] = L"C:\\Users\\8F4E~1";
  EXPECT_EQ(drives.current_directory('C').value, "Users\\8F4E~1");
}

}  // namespace
}  // namespace veldrask::host::windows
