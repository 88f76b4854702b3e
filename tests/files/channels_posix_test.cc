// Channels on a POSIX host's file system: the mode a new file gets, and a
// character device reached by its path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "error/numbered_error.h"
#include "files/files.h"
#include "host/file_system.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace veldrask::files {
namespace {

using veldrask::testing::error_of;

class PosixChannelsTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  testing::ScopedWorkingDirectory in_dir_{dir_.path()};
  std::unique_ptr<host::FileSystem> fs_ = host::make_host_file_system();
  Channels channels_{*fs_};
};

TEST_F(PosixChannelsTest, NewOutputFileGetsReadAndWriteForAllLessTheMask) {
  const mode_t old_mask = umask(022);
  channels_.open_channel("sunset.bpa", 2, Mode::output);
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(dir_.file("SUNSET.BPA").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // 0666 less the mask
  channels_.close_channels({2});
}

TEST_F(PosixChannelsTest, CharacterDevicesAreUnavailable) {
  EXPECT_EQ(error_of([&] { channels_.open_channel("\\dev\\null", 1, Mode::input); }), err::kDeviceUnavailable);
  EXPECT_EQ(error_of([&] { channels_.open_channel("\\DEV\\NULL", 2, Mode::output); }), err::kDeviceUnavailable);
  EXPECT_FALSE(channels_.any_open());
}

}  // namespace
}  // namespace veldrask::files
