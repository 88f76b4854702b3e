// Standard input and output of the process, on file descriptors 0 and 1.
#pragma once

#include <string>

#include "host/posix/posix_process.h"
#include "host/streams.h"

namespace veldrask::host::posix {

class PosixStreams final : public Streams {
 public:
  // A read that waits also watches the process's events and hands them on.
  explicit PosixStreams(PosixProcess& process);
  ~PosixStreams() override;

  bool stdin_redirected() const override { return stdin_redirected_; }
  // Whether nothing on the standard streams can wait for another process:
  // standard input a regular file, standard output one that never stalls.
  bool never_wait() const { return stdin_regular_ && stdout_guard_ == 0; }
  bool stdout_redirected() const override { return stdout_redirected_; }
  int read_stdin_byte() override;
  bool stdin_byte_ready() override;
  void write_stdout(std::string_view bytes) override;
  void flush_stdout() override;
  std::string stdout_failure() const override { return stdout_failure_; }
  void write_stderr(std::string_view bytes) override;

 private:
  // Fills the buffer; false at the end of the input.
  bool refill();
  // Whether the writes to standard output need the stall guard: always on a
  // terminal, else as the descriptor's kind says.
  bool guard_stdout() const { return stdout_guard_ == 1; }

  PosixProcess& process_;
  bool stdin_redirected_;
  bool stdout_redirected_;
  // A regular file is always ready: its reads are never polled for.
  bool stdin_regular_ = false;
  bool at_end_ = false;
  unsigned char buffer_[4096];
  int buffered_ = 0;
  int position_ = 0;
  int stdout_guard_ = 1;
  std::string pending_output_;
  std::string stdout_failure_;
};

}  // namespace veldrask::host::posix
