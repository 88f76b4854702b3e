// Standard input on a pipe, as the streams read it on their reader thread;
// standard output on a pipe nobody reads any more.
#include "host/windows/windows_streams.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "host/windows/windows_process.h"

namespace veldrask::host::windows {
namespace {

class PipeInputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreatePipe(&read_end_, &write_end_, nullptr, 0)); }
  void TearDown() override {
    streams_.reset();
    if (write_end_ != nullptr) CloseHandle(write_end_);
    CloseHandle(read_end_);
  }

  void send(std::string_view bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(write_end_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  void close_writer() {
    CloseHandle(write_end_);
    write_end_ = nullptr;
  }
  // Whether a byte becomes ready within two seconds.
  bool becomes_ready() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!streams_->stdin_byte_ready()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  HANDLE read_end_ = nullptr;
  HANDLE write_end_ = nullptr;
  WindowsProcess process_;
  std::unique_ptr<WindowsStreams> streams_;
};

TEST_F(PipeInputTest, ReadyOnlyWhenAByteOrTheEndHasCome) {
  streams_ = std::make_unique<WindowsStreams>(read_end_, nullptr, process_);
  EXPECT_TRUE(streams_->stdin_redirected());
  EXPECT_FALSE(streams_->stdin_byte_ready());  // nothing written yet
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(streams_->stdin_byte_ready());  // still nothing

  send("ab");
  ASSERT_TRUE(becomes_ready());
  EXPECT_EQ(streams_->read_stdin_byte(), 'a');
  EXPECT_TRUE(streams_->stdin_byte_ready());  // 'b' is held already
  EXPECT_EQ(streams_->read_stdin_byte(), 'b');
  EXPECT_FALSE(streams_->stdin_byte_ready());

  close_writer();
  ASSERT_TRUE(becomes_ready());  // the end
  EXPECT_EQ(streams_->read_stdin_byte(), -1);
  EXPECT_TRUE(streams_->stdin_byte_ready());
}

// The first failed write is kept, in the words the POSIX host uses for it,
// for the one line that says so at the end.
TEST(PipeOutputTest, AFailedWriteIsKept) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  WindowsProcess process;
  {
    WindowsStreams streams(nullptr, write_end, process);
    streams.write_stdout("kept");
    streams.flush_stdout();
    EXPECT_EQ(streams.stdout_failure(), "");
    CloseHandle(read_end);
    streams.write_stdout("lost");
    streams.flush_stdout();
    EXPECT_EQ(streams.stdout_failure(), "Broken pipe");
  }
  CloseHandle(write_end);
  EXPECT_EQ(write_failure_text(ERROR_DISK_FULL), "No space left on device");
}

}  // namespace
}  // namespace veldrask::host::windows
