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
// is looked through once for a carriage return: in the reads that bring it,
// while it fits in one read's room (a palette does), else on a handle of
// its own, so that the room stays one read's whatever the file's size.
//
// The file is read in steps of kReadSize, which serve a buffer of 512 bytes
// at a time: a palette costs one read call, and every fill holds what a read
// of the buffer's size would have given it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "error/numbered_error.h"
#include "host/file_system.h"

namespace veldrask::files {

class TextSource {
 public:
  // How many bytes one read call asks for: a whole number of buffers, so
  // that a file read in these steps fills its buffers where reads of the
  // buffer's size would end them.
  static constexpr std::size_t kReadSize = 32 * 1024;

  TextSource() = default;
  // `path` names the file again for the look ahead.
  explicit TextSource(std::string path) : path_(std::move(path)) {}

  // Puts the next bytes into `buffer` (a channel's buffer, at most kReadSize
  // bytes) and gives their count, which is short only near the end of the
  // file; 0 at its end. Raises the numbered error of a failed read call: at
  // once, or, when the call was to complete a buffer already begun, at the
  // next fill, so that the bytes before the failure come first. The fill
  // after the error reads where the failed call would have: nothing is lost.
  std::size_t fill(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);

 private:
  enum class LineEnds { kUndecided, kAsStored, kLineFeedsWidened };

  // Makes up to `wanted` bytes wait in `ahead_`, reading when fewer do,
  // and gives how many wait. A read call tops up what waits only after one
  // that gave all it was asked for: a short one (the end of the file, for
  // now) ends the fill it was for, as it would have ended a read of the
  // buffer's size. A failed call raises its error when nothing waits and
  // `begun` is false; otherwise the next fill raises it.
  std::size_t have_ahead(host::FileSystem& fs, host::Handle handle, std::size_t wanted, bool begun);
  // One read call after what waits, into the rest of the room: none, or
  // its numbered error, with nothing changed.
  ErrorNumber read_more(host::FileSystem& fs, host::Handle handle);
  // Takes `count` waiting bytes into `buffer` from `out` on.
  void take(std::span<std::uint8_t> buffer, std::size_t out, std::size_t count);
  // The fills before the first line end: the bytes as stored, looked through
  // for the line end that decides.
  std::size_t fill_undecided(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);
  // The bytes as stored.
  std::size_t fill_as_stored(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer);
  // Fills `buffer` from `out` on with the file's bytes, each line feed as
  // 13 10.
  std::size_t fill_widened(host::FileSystem& fs, host::Handle handle, std::span<std::uint8_t> buffer, std::size_t out);
  // Whether a carriage return follows the bytes taken so far (none of which
  // is one) before the file's end or its first 1Ah: looked for in what the
  // reads bring, while the file fits in one read's room.
  bool carriage_return_follows(host::FileSystem& fs, host::Handle handle);
  // Whether the file holds a carriage return before its end or its first
  // 1Ah, looked for on a handle of its own.
  bool holds_carriage_return(host::FileSystem& fs) const;

  std::string path_;
  LineEnds line_ends_ = LineEnds::kUndecided;
  bool at_start_ = true;
  // The file's bytes read and not yet put in a buffer: ahead_[index, count).
  // Made at the first read, and never more than one read's worth.
  std::unique_ptr<std::uint8_t[]> ahead_;
  std::size_t ahead_index_ = 0;
  std::size_t ahead_count_ = 0;
  bool last_read_whole_ = false;            // the last read call gave all it was asked for
  bool at_end_ = false;                     // a read call gave nothing: the end of the file
  bool line_feed_pending_ = false;          // the 10 of a widened line feed did not fit
  ErrorNumber pending_error_ = err::kNone;  // a read failed after the last fill's bytes
};

}  // namespace veldrask::files
