// Standard input and output of the process, on file descriptors 0 and 1.
#pragma once

#include <functional>
#include <string>

#include "host/streams.h"

namespace veldrask::host {

class PosixStreams : public Streams {
 public:
  // `signal_fd` is watched beside standard input while a read waits; when it
  // becomes readable the signal hook runs (it may end the program).
  explicit PosixStreams(int signal_fd = -1);

  bool stdin_redirected() const override { return stdin_redirected_; }
  bool stdout_redirected() const override { return stdout_redirected_; }
  int read_stdin_byte() override;
  bool stdin_byte_ready() override;
  void write_stdout(std::string_view bytes) override;
  void flush_stdout() override;
  ~PosixStreams() override;

  void set_signal_hook(std::function<void()> hook) { signal_hook_ = std::move(hook); }
  // Runs before a read of standard input blocks (to bring the screen up to
  // date); it must not read standard input.
  void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

 private:
  bool stdin_redirected_;
  bool stdout_redirected_;
  int signal_fd_;
  bool at_end_ = false;
  std::function<void()> signal_hook_;
  std::function<void()> wait_hook_;
  unsigned char buffer_[4096];
  int buffered_ = 0;
  int position_ = 0;
  std::string pending_output_;
};

}  // namespace veldrask::host
