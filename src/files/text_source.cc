#include "files/text_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "error/numbered_error.h"
#include "files/file_errors.h"

namespace veldrask::files {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
// The look ahead reads in larger steps: it only searches, and its room is
// given back once it has.
constexpr std::size_t kLookAheadSize = 64 * 1024;

// Room for the reads, left uninitialised: only the bytes a read puts there
// are ever looked at, so a short file touches no more of it than it fills.
std::unique_ptr<std::uint8_t[]> read_room(std::size_t size) {
  std::unique_ptr<std::uint8_t[]> room(new (std::nothrow) std::uint8_t[size]);
  if (room == nullptr) raise_error(err::kOutOfMemory);
  return room;
}

// What a stretch of the file says of the search for a carriage return
// before the file's first 1Ah.
enum class Search { kReturn, kMarkFirst, kGoesOn };

Search search_for_return(const std::uint8_t* bytes, std::size_t count) {
  const void* mark = std::memchr(bytes, kEndOfFileMark, count);
  const std::size_t text =
      mark == nullptr ? count : static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - bytes);
  if (std::memchr(bytes, kReturn, text) != nullptr) return Search::kReturn;
  return mark != nullptr ? Search::kMarkFirst : Search::kGoesOn;
}

// Closes the look ahead's handle however the search ends.
struct LookAheadHandle {
  host::FileSystem& fs;
  host::Handle handle;
  ~LookAheadHandle() { fs.close(handle); }
};

}  // namespace

std::size_t TextSource::fill(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  if (const ErrorNumber error = pending_error_; error != err::kNone) {
    pending_error_ = err::kNone;
    raise_error(error);
  }
  switch (line_ends_) {
    case LineEnds::kAsStored:
      return fill_as_stored(fs, handle, buffer);
    case LineEnds::kLineFeedsWidened:
      return fill_widened(fs, handle, buffer, 0);
    case LineEnds::kUndecided:
      break;
  }
  return fill_undecided(fs, handle, buffer);
}

std::size_t TextSource::have_ahead(host::FileSystem& fs, host::Handle handle, std::size_t wanted, bool begun) {
  const std::size_t have = ahead_count_ - ahead_index_;
  if (have >= wanted || at_end_ || (have > 0 && !last_read_whole_)) return have;
  if (ahead_ == nullptr) ahead_ = read_room(kReadSize);
  // What still waits moves to the front, so that the bytes of one fill
  // always stand together.
  std::memmove(ahead_.get(), ahead_.get() + ahead_index_, have);
  ahead_index_ = 0;
  ahead_count_ = have;
  if (const ErrorNumber error = read_more(fs, handle); error != err::kNone) {
    if (have == 0 && !begun) raise_error(error);
    pending_error_ = error;
    return have;
  }
  return ahead_count_;
}

ErrorNumber TextSource::read_more(host::FileSystem& fs, host::Handle handle) {
  const std::span<std::uint8_t> room(ahead_.get() + ahead_count_, kReadSize - ahead_count_);
  const host::Result<std::size_t> got = fs.read(handle, room);
  if (!got.ok()) return file_error(FileStep::kOpenFileCall, got.error);
  last_read_whole_ = got.value == room.size();
  at_end_ = got.value == 0;
  ahead_count_ += got.value;
  return err::kNone;
}

void TextSource::take(std::span<std::uint8_t> buffer, std::size_t out, std::size_t count) {
  if (count == 0) return;
  std::memcpy(buffer.data() + out, ahead_.get() + ahead_index_, count);
  ahead_index_ += count;
}

std::size_t TextSource::fill_as_stored(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  const std::size_t count = std::min(have_ahead(fs, handle, buffer.size(), false), buffer.size());
  take(buffer, 0, count);
  return count;
}

std::size_t TextSource::fill_undecided(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer) {
  std::size_t count = have_ahead(fs, handle, buffer.size(), false);
  if (at_start_) {
    at_start_ = false;
    constexpr std::size_t kMarkSize = sizeof kByteOrderMark;
    // The buffers then end where they would without the mark: the read
    // gave a buffer's worth beyond it, or all there was, and a later buffer
    // that the read's end cuts is topped up by the next read.
    if (count >= kMarkSize && std::memcmp(ahead_.get() + ahead_index_, kByteOrderMark, kMarkSize) == 0) {
      ahead_index_ += kMarkSize;
      count -= kMarkSize;
    }
  }
  count = std::min(count, buffer.size());
  // Up to the first line end the two ways of reading give the same bytes,
  // which are looked at before they are taken: a look ahead that fails
  // leaves them waiting, to be looked at again by the next fill.
  const std::uint8_t* bytes = ahead_.get() + ahead_index_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte == kReturn || byte == kEndOfFileMark) {
      line_ends_ = LineEnds::kAsStored;
      break;
    }
    if (byte != kLineFeed) continue;
    if (carriage_return_follows(fs, handle)) {
      line_ends_ = LineEnds::kAsStored;
      break;
    }
    // The bytes from the line feed on go through the widening.
    line_ends_ = LineEnds::kLineFeedsWidened;
    take(buffer, 0, i);
    return fill_widened(fs, handle, buffer, i);
  }
  take(buffer, 0, count);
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
    // At the end, or after a failure that the next fill raises when bytes
    // of this one came first.
    if (ahead_index_ == ahead_count_ && (at_end_ || have_ahead(fs, handle, 1, out > 0) == 0)) break;
    const std::uint8_t byte = ahead_[ahead_index_++];
    if (byte == kLineFeed) {
      buffer[out++] = kReturn;
      line_feed_pending_ = true;
    } else {
      buffer[out++] = byte;
    }
  }
  return out;
}

bool TextSource::carriage_return_follows(host::FileSystem& fs, host::Handle handle) {
  for (std::size_t from = ahead_index_;;) {
    if (const Search found = search_for_return(ahead_.get() + from, ahead_count_ - from); found != Search::kGoesOn) {
      return found == Search::kReturn;
    }
    if (at_end_) return false;
    // A file longer than one read is looked through on a handle of its own.
    if (ahead_count_ == kReadSize) return holds_carriage_return(fs);
    // The rest goes where it would have gone at the next fill. A failed read
    // leaves what waits as it was, to be looked at again.
    from = ahead_count_;
    if (const ErrorNumber error = read_more(fs, handle); error != err::kNone) raise_error(error);
  }
}

bool TextSource::holds_carriage_return(host::FileSystem& fs) const {
  const host::Result<host::Handle> opened = fs.open_for_reading(path_);
  if (!opened.ok()) raise_error(file_error(FileStep::kOpenInput, opened.error));
  const LookAheadHandle scan{fs, opened.value};
  const std::unique_ptr<std::uint8_t[]> chunk = read_room(kLookAheadSize);
  for (;;) {
    const host::Result<std::size_t> got = fs.read(scan.handle, std::span(chunk.get(), kLookAheadSize));
    if (!got.ok()) raise_error(file_error(FileStep::kOpenFileCall, got.error));
    if (got.value == 0) return false;
    if (const Search found = search_for_return(chunk.get(), got.value); found != Search::kGoesOn) {
      return found == Search::kReturn;
    }
  }
}

}  // namespace veldrask::files
