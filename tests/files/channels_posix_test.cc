// Channels on a POSIX host's file system: the mode a new file gets and an
// old one keeps, links, a folder that takes no new file, file size limits, a
// character device reached by its path, FIFOs and sockets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "support/host_file_system.h"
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
  std::unique_ptr<host::FileSystem> fs_ = testing::make_host_file_system();
  Channels channels_{*fs_};
};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The palette bytes a writer stores, and writes them to `name`: the error.
int write_palette(Channels& channels, std::string_view name) {
  return error_of([&] {
    channels.open_channel(name, 2, Mode::kOutput);
    channels.write_line_to_channel(2, std::string(768, 'p'));
    channels.close_channels({2});
  });
}

TEST_F(PosixChannelsTest, NewOutputFileGetsReadAndWriteForAllLessTheMask) {
  const mode_t old_mask = umask(022);
  open("sunset.bpa", 2, Mode::kOutput);
  umask(old_mask);
  channels_.close_channels({2});
  EXPECT_EQ(mode_of(dir_.file("SUNSET.BPA")), 0644u);  // 0666 less the mask
}

TEST_F(PosixChannelsTest, AReplacedFileKeepsItsPermissionBits) {
  for (const mode_t mode : {0600, 0640, 0664, 0755, 0602}) {
    dir_.write("sunset.bpa", "old");
    ASSERT_EQ(chmod(dir_.file("sunset.bpa").c_str(), mode), 0);
    EXPECT_EQ(write_palette(channels_, "sunset.bpa"), 0);
    EXPECT_EQ(dir_.read("sunset.bpa").size(), 770u);
    EXPECT_EQ(mode_of(dir_.file("sunset.bpa")), mode) << std::oct << mode;
  }
  EXPECT_EQ(names(), std::vector<std::string>{"sunset.bpa"});
}

// A link at the output name is followed: its target, in the target's
// folder, is replaced, and the link stays a link.
TEST_F(PosixChannelsTest, ALinksTargetIsReplacedAndTheLinkStays) {
  std::filesystem::create_directory(dir_.file("real"));
  dir_.write("real/target.bpa", "old");
  ASSERT_EQ(symlink("real/target.bpa", dir_.file("SUNSET.BPA").c_str()), 0);
  ASSERT_EQ(symlink("SUNSET.BPA", dir_.file("CHAIN.BPA").c_str()), 0);
  for (const char* name : {"sunset.bpa", "chain.bpa"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(write_palette(channels_, name), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("SUNSET.BPA")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("CHAIN.BPA")));
    EXPECT_EQ(dir_.read("real/target.bpa").size(), 770u);
    std::filesystem::resize_file(dir_.file("real/target.bpa"), 3);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"CHAIN.BPA", "SUNSET.BPA", "real"}));
  std::vector<std::string> in_real;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("real"))) {
    in_real.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(in_real, std::vector<std::string>{"target.bpa"});
}

// A link to nothing that comes at a new name after the folder was listed
// (by the palette's lookup, whose exact spelling was missing) is refused
// when the new file takes the name, and nothing is made where it points.
TEST_F(PosixChannelsTest, ADanglingLinkThatCameAfterTheListingIsRefusedToo) {
  dir_.write("sunset.pal", "JASC-PAL\r\n");
  open("sunset.pal", 1, Mode::kInput);
  channels_.close_channels({1});
  ASSERT_EQ(symlink("planted.bpa", dir_.file("SUNSET.BPA").c_str()), 0);
  EXPECT_EQ(write_palette(channels_, "sunset.bpa"), err::kPathFileAccessError);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("SUNSET.BPA")));
  EXPECT_EQ(names(), (std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}));
}

// A folder that takes no new file, holding a file that may be written: the
// file is written in place. Run in a child that is no superuser, for whom
// the folder's mode would not count.
TEST_F(PosixChannelsTest, AFolderWithoutRoomForANewFileHasItsFileWrittenInPlace) {
  constexpr uid_t kNobody = 65534;
  dir_.write("sunset.bpa", "old bytes");
  ASSERT_EQ(chmod(dir_.file("sunset.bpa").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  const int result = testing::run_in_child(
      [&] {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 200;
        auto fs = testing::make_host_file_system();
        Channels channels(*fs);
        const int replaced = write_palette(channels, "sunset.bpa");
        const int refused = error_of([&] { channels.open_channel("new.bpa", 3, Mode::kOutput); });
        return replaced == 0 && refused == err::kPathFileAccessError ? 0 : 100 + replaced % 100;
      },
      10s);
  chmod(dir_.path().c_str(), 0755);
  ASSERT_NE(result, 200) << "could not become an ordinary user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir_.read("sunset.bpa"), std::string(768, 'p') + "\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"sunset.bpa"});
}

// A file size limit stops the writing of the temporary file at the first
// write (0 bytes, 100 bytes allowed) or at the second (769): 61, with the
// old file of 3000 bytes as it was, or no file for a new name, and no
// temporary file left.
TEST_F(PosixChannelsTest, AFileSizeLimitLeavesTheOldFileAsItWas) {
  const std::string old(3000, 'o');
  for (const rlim_t limit : {0, 100, 769}) {
    for (const bool old_file : {true, false}) {
      SCOPED_TRACE(std::to_string(limit) + (old_file ? " over an old file" : " for a new name"));
      if (old_file) dir_.write("sunset.bpa", old);
      const int error = testing::run_in_child(
          [&] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit cap{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return 200;
            auto fs = testing::make_host_file_system();
            Channels channels(*fs);
            return write_palette(channels, "sunset.bpa");
          },
          10s);
      EXPECT_EQ(error, err::kDiskFull);
      if (old_file) {
        EXPECT_EQ(dir_.read("sunset.bpa"), old);
        EXPECT_EQ(names(), std::vector<std::string>{"sunset.bpa"});
        std::filesystem::remove(dir_.file("sunset.bpa"));
      } else {
        EXPECT_TRUE(names().empty());
      }
    }
  }
}

TEST_F(PosixChannelsTest, CharacterDevicesAreUnavailable) {
  EXPECT_EQ(error_of([&] { open("\\dev\\null", 1, Mode::kInput); }), err::kDeviceUnavailable);
  EXPECT_EQ(error_of([&] { open("\\DEV\\NULL", 2, Mode::kOutput); }), err::kDeviceUnavailable);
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
  } rows[] = {{"fifo.pal", 1, Mode::kInput},
              {"fifo.bpa", 2, Mode::kOutput},
              {"sock.pal", 1, Mode::kInput},
              {"sock.bpa", 2, Mode::kOutput}};
  for (const auto& row : rows) {
    const int error =
        testing::run_in_child([&] { return error_of([&] { open(row.name, row.channel, row.mode); }); }, 3s);
    EXPECT_EQ(error, err::kDeviceUnavailable) << row.name;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"FIFO.BPA", "SOCK.BPA", "fifo.pal", "sock.pal"}));
}

}  // namespace
}  // namespace veldrask::files
