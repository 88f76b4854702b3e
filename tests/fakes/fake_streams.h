// Standard input and output for tests: input bytes scripted in advance,
// output collected.
#pragma once

#include <cstddef>
#include <string>

#include "host/streams.h"

namespace veldrask::host {

// Input is fixed at construction and read once from front to back. The two redirection flags are
// only reported and change nothing about how bytes are read or written.
class FakeStreams : public Streams {
 public:
  FakeStreams(bool stdin_redirected, bool stdout_redirected, std::string input = {})
      : stdin_redirected_(stdin_redirected), stdout_redirected_(stdout_redirected), input_(std::move(input)) {}

  bool stdin_redirected() const override { return stdin_redirected_; }
  bool stdout_redirected() const override { return stdout_redirected_; }
  int read_stdin_byte() override;
  // True even at the end of input, since a read then returns -1 at once instead of blocking.
  bool stdin_byte_ready() override { return true; }
  void write_stdout(std::string_view bytes) override { output_.append(bytes); }
  // Output is visible in output() without a flush; flushes are only counted.
  void flush_stdout() override { ++flushes_; }
  std::string stdout_failure() const override { return {}; }
  // Dropped, so output() holds standard output alone.
  void write_stderr(std::string_view) override {}

  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }
  std::size_t input_left() const { return input_.size() - position_; }
  int flushes() const { return flushes_; }

 private:
  bool stdin_redirected_;
  bool stdout_redirected_;
  std::string input_;
  // Never passes the size of input_, so input_left cannot wrap below zero.
  std::size_t position_ = 0;
  std::string output_;
  int flushes_ = 0;
};

}  // namespace veldrask::host
