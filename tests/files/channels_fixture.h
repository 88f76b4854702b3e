// The fixture of the channel tests: channels over the in-memory file system,
// whose working directory is /WORK, and the few steps the tests repeat.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "support/errors.h"

namespace veldrask::files {

inline constexpr Mode kInput = Mode::kInput;
inline constexpr Mode kOutput = Mode::kOutput;

class ChannelsTest : public ::testing::Test {
 protected:
  ChannelsTest() { fs_.set_working_directory("/WORK"); }

  void open(std::string_view name, int channel, Mode mode) { channels_.open_channel(name, channel, mode); }
  ErrorNumber open_error(std::string_view name, int channel, Mode mode) {
    return testing::error_of([&] { open(name, channel, mode); });
  }
  int read_byte(int channel) { return channels_.read_channel_byte(*channels_.find_channel(channel)); }
  // Every byte of an input channel up to its end.
  std::string read_all(int channel) {
    ChannelRecord* record = channels_.find_channel(channel);
    std::string out;
    for (int b; (b = channels_.read_channel_byte(*record)) >= 0;) out.push_back(static_cast<char>(b));
    return out;
  }

  host::FakeFileSystem fs_;
  Channels channels_{fs_};
  const std::string palette_ = std::string(768, 'p');  // the bytes of a binary palette's line
};

}  // namespace veldrask::files
