// Standard input and output of the process, on file descriptors 0 and 1.
#pragma once

#include <string>

#include "host/posix/posix_process.h"
#include "host/streams.h"

namespace veldrask::host::posix {

// What the standard input and output are, asked once at the start.
struct StreamKinds {
  bool stdin_redirected = false;
  bool stdin_regular = false;  // a regular file: always ready, never polled
  bool stdout_redirected = false;
  bool stdout_guarded = true;  // a write can wait for another process (a terminal, a pipe, a device)
  // Whether nothing on the two streams can wait for another process.
  bool never_wait() const { return stdin_regular && !stdout_guarded; }
};
StreamKinds ask_stream_kinds();

class PosixStreams final : public Streams {
 public:
  // A read that waits also watches the process's events and hands them on.
  PosixStreams(PosixProcess& process, const StreamKinds& kinds);
  ~PosixStreams() override;

  bool stdin_redirected() const override { return kinds_.stdin_redirected; }
  bool stdout_redirected() const override { return kinds_.stdout_redirected; }
  int read_stdin_byte() override;
  bool stdin_byte_ready() override;
  void write_stdout(std::string_view bytes) override;
  void flush_stdout() override;
  std::string stdout_failure() const override { return stdout_failure_; }
  void write_stderr(std::string_view bytes) override;

 private:
  // Fills the buffer; false at the end of the input.
  bool refill();

  PosixProcess& process_;
  StreamKinds kinds_;
  bool at_end_ = false;
  unsigned char buffer_[4096];
  int buffered_ = 0;
  int regular_fills_ = 0;  // buffers read from a regular file
  int position_ = 0;
  std::string pending_output_;
  std::string stdout_failure_;
};

}  // namespace veldrask::host::posix
