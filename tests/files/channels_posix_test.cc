// Channels on a POSIX host's file system: the mode a new file gets, a
// character device reached by its path, FIFOs and sockets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "files/files.h"
#include "host/file_system.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace veldrask::files {
namespace {

using veldrask::testing::error_of;
using namespace std::chrono_literals;

class PosixChannelsTest : public ::testing::Test {
 protected:
  void open(std::string_view name, int channel, Mode mode) { channels_.open_channel(name, channel, mode); }
  std::vector<std::string> names() const { return dir_.names(); }

  testing::TempDir dir_;
  testing::ScopedWorkingDirectory in_dir_{dir_.path()};
  std::unique_ptr<host::FileSystem> fs_ = host::make_host_file_system();
  Channels channels_{*fs_};
};

TEST_F(PosixChannelsTest, NewOutputFileGetsReadAndWriteForAllLessTheMask) {
  const mode_t old_mask = umask(022);
  open("sunset.bpa", 2, Mode::output);
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(dir_.file("SUNSET.BPA").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // 0666 less the mask
  channels_.close_channels({2});
}

TEST_F(PosixChannelsTest, CharacterDevicesAreUnavailable) {
  EXPECT_EQ(error_of([&] { open("\\dev\\null", 1, Mode::input); }), err::kDeviceUnavailable);
  EXPECT_EQ(error_of([&] { open("\\DEV\\NULL", 2, Mode::output); }), err::kDeviceUnavailable);
  EXPECT_FALSE(channels_.any_open());
}

// A FIFO or a socket under either name is no file: 68 at once (each open
// runs in a child given 3 s, since an ordinary open of a FIFO waits for a
// peer), and nothing is made in its place.
TEST_F(PosixChannelsTest, FifosAndSocketsAreUnavailableWithoutWaiting) {
  dir_.make_fifo("fifo.pal");
  dir_.make_fifo("FIFO.BPA");
  dir_.make_socket("sock.pal");
  dir_.make_socket("SOCK.BPA");
  const struct {
    const char* name;
    int channel;
    Mode mode;
  } rows[] = {{"fifo.pal", 1, Mode::input},
              {"fifo.bpa", 2, Mode::output},
              {"sock.pal", 1, Mode::input},
              {"sock.bpa", 2, Mode::output}};
  for (const auto& row : rows) {
    const int error =
        testing::run_in_child([&] { return error_of([&] { open(row.name, row.channel, row.mode); }); }, 3s);
    EXPECT_EQ(error, err::kDeviceUnavailable) << row.name;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"FIFO.BPA", "SOCK.BPA", "fifo.pal", "sock.pal"}));
}

}  // namespace
}  // namespace veldrask::files
