// Standard input and output of a Windows process, as raw bytes: ReadFile and
// WriteFile on the standard handles, so nothing translates line ends or
// stops at a Ctrl-Z.
//
// A file or a device on standard input is read where it is asked for. A pipe
// (or a console read as a stream) cannot be waited on, so it is read on a
// thread of its own, a chunk at a time on request, and the main thread waits
// for that chunk and for control notifications together: a notification that
// ends the run is handed on from inside the wait. stdin_byte_ready() asks
// that thread for the next chunk and answers whether it has come. What
// standard output holds is sent before a read of standard input, on
// flush_stdout() and at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/streams.h"
#include "host/windows/host_waits.h"

namespace veldrask::host::windows {

class WindowsStreams final : public Streams {
 public:
  // `input` and `output` are the standard handles (null: none; a missing
  // input reads as empty).
  WindowsStreams(void* input, void* output, HostWaits& waits);
  ~WindowsStreams() override;
  WindowsStreams(const WindowsStreams&) = delete;
  WindowsStreams& operator=(const WindowsStreams&) = delete;

  bool stdin_redirected() const override { return stdin_redirected_; }
  bool stdout_redirected() const override { return stdout_redirected_; }
  int read_stdin_byte() override;
  bool stdin_byte_ready() override;
  void write_stdout(std::string_view bytes) override;
  void flush_stdout() override;
  std::string stdout_failure() const override { return stdout_failure_; }
  void write_stderr(std::string_view bytes) override;

  struct Reader;  // the reading thread's side

 private:
  // kDirect: read where it is asked for (a file, a device); kThreaded: read
  // on the reader thread (a pipe, a console read as a stream).
  enum class InputKind { kNone, kDirect, kThreaded };

  bool fill();
  bool fill_directly();
  // Starts the reader thread once; false when no thread can be made (the
  // input is then read directly).
  bool start_reader();
  // Asks the reader for the next chunk unless a request is pending.
  void request_chunk();
  bool fill_through_reader();
  bool take_chunk();

  void* input_;
  void* output_;
  HostWaits& waits_;
  InputKind input_kind_;
  bool stdin_redirected_;
  bool stdout_redirected_;
  std::shared_ptr<Reader> reader_;
  bool requested_ = false;
  bool at_end_ = false;
  std::uint8_t buffer_[4096];
  std::size_t buffered_ = 0;
  std::size_t position_ = 0;
  std::string pending_output_;
  std::string stdout_failure_;
};

// The words a failed write is described in, those of the POSIX host for the
// same condition ("No space left on device" for a full disk).
std::string write_failure_text(unsigned long error);

}  // namespace veldrask::host::windows
