#include "files/text_source.h"

#include <algorithm>
#include <cstring>

#include "error/numbered_error.h"
#include "files/file_errors.h"

namespace veldrask::files {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
// The look ahead reads in larger steps: it only searches.
constexpr std::size_t kLookAheadSize = 64 * 1024;

// Closes the look ahead's handle however the search ends.
struct LookAheadHandle {
  host::FileSystem& fs;
  host::Handle handle;
  ~LookAheadHandle() { fs.close(handle); }
};

}  // namespace

std::size_t TextSource::read_once(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  const host::Result<std::size_t> got = fs.read(handle, buffer);
  if (!got.ok()) raise_error(file_error(FileStep::kOpenFileCall, got.error));
  return got.value;
}

std::size_t TextSource::fill(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  if (const ErrorNumber error = pending_error_; error != err::kNone) {
    pending_error_ = err::kNone;
    raise_error(error);
  }
  switch (line_ends_) {
    case LineEnds::kAsStored:
      return read_once(fs, handle, buffer);
    case LineEnds::kLineFeedsWidened:
      return fill_widened(fs, handle, buffer, 0);
    case LineEnds::kUndecided:
      break;
  }
  return fill_undecided(fs, handle, buffer);
}

std::size_t TextSource::fill_undecided(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  std::size_t count = 0;
  if (!held_.empty()) {
    count = held_.size();
    std::copy(held_.begin(), held_.end(), buffer.begin());
    held_.clear();
  } else if (at_start_) {
    count = read_first(fs, handle, buffer);
  } else {
    count = read_once(fs, handle, buffer);
  }
  // Up to the first line end the two ways of reading give the same bytes.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = buffer[i];
    if (byte == kReturn || byte == kEndOfFileMark) {
      line_ends_ = LineEnds::kAsStored;
      return count;
    }
    if (byte != kLineFeed) continue;
    bool as_stored = true;
    try {
      as_stored = holds_carriage_return(fs);
    } catch (const NumberedError&) {
      held_.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
      throw;
    }
    if (as_stored) {
      line_ends_ = LineEnds::kAsStored;
      return count;
    }
    // The bytes from the line feed on go through the widening.
    line_ends_ = LineEnds::kLineFeedsWidened;
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(i), buffer.begin() + static_cast<std::ptrdiff_t>(count),
              raw_.begin());
    raw_index_ = 0;
    raw_count_ = count - i;
    return fill_widened(fs, handle, buffer, i);
  }
  return count;
}

std::size_t TextSource::read_first(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  std::size_t count = read_once(fs, handle, buffer);
  at_start_ = false;
  constexpr std::size_t kMarkSize = sizeof kByteOrderMark;
  if (count < kMarkSize || std::memcmp(buffer.data(), kByteOrderMark, kMarkSize) != 0) return count;
  const bool whole = count == buffer.size();
  std::copy(buffer.begin() + kMarkSize, buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.begin());
  count -= kMarkSize;
  if (whole) {
    // The buffer then ends where it would without the mark. A failed read
    // here is raised by the next fill, after these bytes.
    const host::Result<std::size_t> more = fs.read(handle, buffer.subspan(count));
    if (more.ok()) {
      count += more.value;
    } else {
      pending_error_ = file_error(FileStep::kOpenFileCall, more.error);
    }
  }
  return count;
}

std::size_t TextSource::fill_widened(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer,
                                     std::size_t out) {
  while (out < buffer.size()) {
    if (line_feed_pending_) {
      buffer[out++] = kLineFeed;
      line_feed_pending_ = false;
      continue;
    }
    if (raw_index_ == raw_count_) {
      if (raw_end_) break;
      const host::Result<std::size_t> got = fs.read(handle, raw_);
      if (!got.ok()) {
        // The bytes already in the buffer are delivered first; the next
        // fill raises the failure, and the one after it reads here again.
        const ErrorNumber error = file_error(FileStep::kOpenFileCall, got.error);
        if (out == 0) raise_error(error);
        pending_error_ = error;
        break;
      }
      raw_index_ = 0;
      raw_count_ = got.value;
      if (raw_count_ == 0) {
        raw_end_ = true;
        break;
      }
    }
    const std::uint8_t byte = raw_[raw_index_++];
    if (byte == kLineFeed) {
      buffer[out++] = kReturn;
      line_feed_pending_ = true;
    } else {
      buffer[out++] = byte;
    }
  }
  return out;
}

bool TextSource::holds_carriage_return(host::FileSystem& fs) const {
  const host::Result<host::Handle> opened = fs.open_for_reading(path_);
  if (!opened.ok()) raise_error(file_error(FileStep::kOpenInput, opened.error));
  const LookAheadHandle scan{fs, opened.value};
  std::vector<std::uint8_t> chunk(kLookAheadSize);
  for (;;) {
    const host::Result<std::size_t> got = fs.read(scan.handle, chunk);
    if (!got.ok()) raise_error(file_error(FileStep::kOpenFileCall, got.error));
    if (got.value == 0) return false;
    const void* mark = std::memchr(chunk.data(), kEndOfFileMark, got.value);
    const std::size_t text =
        mark == nullptr ? got.value : static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - chunk.data());
    if (std::memchr(chunk.data(), kReturn, text) != nullptr) return true;
    if (mark != nullptr) return false;
  }
}

}  // namespace veldrask::files
