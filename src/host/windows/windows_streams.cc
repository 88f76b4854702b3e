#include "host/windows/windows_streams.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "host/windows/win32_event.h"

namespace veldrask::host::windows {

// Shared by the stream and its thread, which may outlive the stream while
// it is blocked in a read; the last owner frees it.
struct WindowsStreams::Reader {
  explicit Reader(HANDLE from) : handle(from) {}
  HANDLE handle;
  Win32Event request{false};  // auto reset: one read per request
  Win32Event done{true};      // set when the chunk is there
  std::atomic<bool> quit{false};
  std::uint8_t chunk[4096];
  DWORD got = 0;
  bool ok = false;
};

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && GetConsoleMode(handle, &mode) != FALSE;
}

void read_chunks(std::shared_ptr<WindowsStreams::Reader> reader) {
  for (;;) {
    if (WaitForSingleObject(reader->request.handle(), INFINITE) != WAIT_OBJECT_0 || reader->quit) return;
    reader->got = 0;
    reader->ok = ReadFile(reader->handle, reader->chunk, sizeof reader->chunk, &reader->got, nullptr) != FALSE;
    reader->done.set();
  }
}

}  // namespace

WindowsStreams::WindowsStreams(void* input, void* output, HostWaits& waits)
    : input_(input == INVALID_HANDLE_VALUE ? nullptr : input),
      output_(output == INVALID_HANDLE_VALUE ? nullptr : output),
      waits_(waits),
      input_kind_(InputKind::kNone),
      stdin_redirected_(!is_console(static_cast<HANDLE>(input_))),
      stdout_redirected_(!is_console(static_cast<HANDLE>(output_))) {
  if (input_ == nullptr) return;
  switch (GetFileType(static_cast<HANDLE>(input_))) {
    case FILE_TYPE_DISK:
      input_kind_ = InputKind::kDirect;
      break;
    case FILE_TYPE_PIPE:
      input_kind_ = InputKind::kThreaded;
      break;
    case FILE_TYPE_CHAR:
      input_kind_ = stdin_redirected_ ? InputKind::kDirect : InputKind::kThreaded;
      break;
    default:
      break;
  }
}

WindowsStreams::~WindowsStreams() {
  flush_stdout();
  if (reader_) {
    reader_->quit = true;
    reader_->request.set();
  }
}

bool WindowsStreams::stdin_byte_ready() {
  if (at_end_ || position_ < buffered_) return true;
  if (input_kind_ != InputKind::kThreaded) return true;  // a read returns at once
  // The reader is asked for the next chunk now; the bytes are there when it
  // has it (or has met the end). Asking the pipe itself is no answer: the
  // pipes Wine makes of a Linux pipe refuse PeekNamedPipe.
  if (!start_reader()) return true;
  request_chunk();
  return WaitForSingleObject(reader_->done.handle(), 0) == WAIT_OBJECT_0;
}

int WindowsStreams::read_stdin_byte() {
  if (position_ >= buffered_) flush_stdout();
  while (position_ >= buffered_) {
    if (at_end_) return -1;
    if (!fill()) at_end_ = true;
  }
  return buffer_[position_++];
}

bool WindowsStreams::fill() {
  switch (input_kind_) {
    case InputKind::kNone:
      return false;
    case InputKind::kDirect:
      return fill_directly();
    case InputKind::kThreaded:
      break;
  }
  // No thread: the input is read here, without watching notifications.
  if (!start_reader()) return fill_directly();
  return fill_through_reader();
}

bool WindowsStreams::start_reader() {
  if (reader_) return true;
  try {
    reader_ = std::make_shared<Reader>(static_cast<HANDLE>(input_));
    std::thread(read_chunks, reader_).detach();
    return true;
  } catch (...) {
    reader_.reset();
    input_kind_ = InputKind::kDirect;
    return false;
  }
}

void WindowsStreams::request_chunk() {
  if (requested_) return;
  reader_->request.set();
  requested_ = true;
}

bool WindowsStreams::fill_directly() {
  DWORD got = 0;
  // A failed read (a broken pipe, the end of a file) is the input's end.
  if (!ReadFile(static_cast<HANDLE>(input_), buffer_, sizeof buffer_, &got, nullptr) || got == 0) return false;
  buffered_ = got;
  position_ = 0;
  return true;
}

bool WindowsStreams::fill_through_reader() {
  request_chunk();
  for (;;) {
    switch (waits_.wait(reader_->done.handle(), -1)) {
      case WaitOutcome::kReady:
        return take_chunk();
      case WaitOutcome::kControl:
        waits_.dispatch();
        break;
      case WaitOutcome::kTimeout:
        break;
      case WaitOutcome::kFailed:
        return false;
    }
  }
}

bool WindowsStreams::take_chunk() {
  reader_->done.reset();
  requested_ = false;
  if (!reader_->ok || reader_->got == 0) return false;
  std::memcpy(buffer_, reader_->chunk, reader_->got);
  buffered_ = reader_->got;
  position_ = 0;
  return true;
}

void WindowsStreams::write_stdout(std::string_view bytes) {
  // Collected, so that a run costs a few write calls rather than one a byte.
  pending_output_.append(bytes);
  if (pending_output_.size() >= sizeof buffer_) flush_stdout();
}

namespace {

// Writes what it can; the failure's error code, or 0 when all was written.
DWORD write_bytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(handle, bytes.data(), size, &done, nullptr)) {
      const DWORD error = GetLastError();
      return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
    }
    if (done == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(done);
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::string write_failure_text(unsigned long error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return "Broken pipe";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return "Permission denied";
    case ERROR_INVALID_HANDLE:
      return "Bad file descriptor";
    default:
      return "Input/output error";
  }
}

void WindowsStreams::flush_stdout() {
  // A missing standard output discards what is written to it. The first
  // failure is kept for the report at the end.
  if (output_ != nullptr) {
    const DWORD error = write_bytes(static_cast<HANDLE>(output_), pending_output_);
    if (error != ERROR_SUCCESS && stdout_failure_.empty()) stdout_failure_ = write_failure_text(error);
  }
  pending_output_.clear();
}

void WindowsStreams::write_stderr(std::string_view bytes) {
  const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  if (error_output == nullptr || error_output == INVALID_HANDLE_VALUE) return;
  write_bytes(error_output, bytes);
}

}  // namespace veldrask::host::windows
