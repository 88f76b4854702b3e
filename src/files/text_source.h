// What an input channel's buffer is filled from: the file's bytes as they
// are stored, with two exceptions for text as other tools write it.
//
// - A UTF-8 byte-order mark (EF BB BF) that begins the file is passed over;
//   anywhere else those bytes are data.
// - A file that holds no carriage return (up to its first 1Ah, after which
//   nothing is ever read) is read as if each line feed were a carriage
//   return and a line feed. The buffer then holds, fill by fill, exactly the
//   bytes of the same file written with CR LF line ends, so every item rule
//   and every buffer boundary is that file's.
//
// Which way a file is read is decided at its first line end. A carriage
// return there (or a 1Ah before any line end) means the bytes as stored:
// nothing is looked at ahead. A line feed there means the rest of the file
// is looked through once, on a handle of its own, for a carriage return.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "host/file_system.h"

namespace veldrask::files {

class TextSource {
 public:
  // How many bytes a read of a file with widened line ends asks for (a
  // buffer's worth; otherwise a read asks for the whole buffer it fills).
  static constexpr std::size_t kReadSize = 512;

  TextSource() = default;
  // `path` names the file again for the look ahead.
  explicit TextSource(std::string path) : path_(std::move(path)) {}

  // Puts the next bytes into `buffer` (a channel's buffer) and gives their
  // count, which is short only near the end of the file; 0 at its end.
  // Raises the numbered error of a failed read call: at once, or, when the
  // call was to complete a buffer already begun, at the next fill, so that
  // the bytes before the failure come first. The fill after the error reads
  // where the failed call would have: nothing is lost.
  std::size_t fill(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);

 private:
  enum class LineEnds { kUndecided, kAsStored, kLineFeedsWidened };

  // One read call into `buffer`, raising its error.
  static std::size_t read_once(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);
  // The fills before the first line end: the bytes as stored, looked through
  // for the line end that decides.
  std::size_t fill_undecided(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);
  // The first read: without a byte-order mark at its start, topped up to a
  // whole buffer when the mark took room.
  std::size_t read_first(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);
  // Fills `buffer` from `out` on with the file's bytes, each line feed as
  // 13 10.
  std::size_t fill_widened(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer, std::size_t out);
  // Whether the file holds a carriage return before its end or its first
  // 1Ah, looked for on a handle of its own.
  bool holds_carriage_return(host::FileSystem& fs) const;

  std::string path_;
  LineEnds line_ends_ = LineEnds::kUndecided;
  bool at_start_ = true;
  // Bytes of a fill whose look ahead failed, to be looked at again.
  std::vector<std::uint8_t> held_;
  // Widened line ends: the file's bytes read and not yet put in the buffer.
  std::array<std::uint8_t, kReadSize> raw_{};
  std::size_t raw_index_ = 0;
  std::size_t raw_count_ = 0;
  bool raw_end_ = false;                    // the file's end has been read
  bool line_feed_pending_ = false;          // the 10 of a widened line feed did not fit
  ErrorNumber pending_error_ = err::kNone;  // a read failed after the last fill's bytes
};

}  // namespace veldrask::files
