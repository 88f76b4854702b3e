// The Windows host as start_platform() sets it up.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/platform.h"

namespace veldrask::host {
namespace {

// An empty drive must give its numbered error, not a dialog box that waits
// for someone to insert a disk.
TEST(WindowsPlatform, StartingTurnsTheCriticalErrorDialogsOff) {
  SetErrorMode(0);
  const std::unique_ptr<Platform> platform = start_platform();
  ASSERT_NE(platform, nullptr);
  constexpr UINT kQuiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  EXPECT_EQ(GetErrorMode() & kQuiet, kQuiet);
}

}  // namespace
}  // namespace veldrask::host
