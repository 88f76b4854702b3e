// Sequential files on numbered channels, and DOS-style file names.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/numbered_error.h"
#include "files/text_source.h"
#include "host/file_system.h"

namespace veldrask::files {

struct HostPath;

inline constexpr std::size_t kBufferSize = 512;

enum class Mode { kInput, kOutput };

struct FullFileName {
  std::string name;   // e.g. C:\WORK\SUNSET.PAL
  bool wild = false;  // the last part holds "*" or "?"
  // How much of `name` ("C:\WORK\") the drive's current directory wrote
  // and still stands there whole or in part (a ".." takes parts away); 0 for
  // an absolute name.
  std::size_t directory_end = 0;
};

// Validates and rewrites a name into its full, upper-case form: the drive
// (the host's current drive when the name has none), the drive's current
// directory for a relative name, then the name's parts in 8.3 form. Raises
// 64 "Bad file name", or 68 "Device unavailable" for a relative name on a
// drive without a current directory.
FullFileName build_full_file_name(host::FileSystem& fs, std::string_view name);

// How an output file is written.
enum class OutputWay {
  kNewFile,  // no entry has the name: a temporary file that takes it once complete
  kReplace,  // a plain file of the runner's own: a temporary with its properties, renamed over it
  kInPlace,  // anything else: written through its own name, the old bytes put back on a failure
};

// The way for what stands at the output name (an entry that may be written).
OutputWay choose_output_way(const host::OutputEntry& entry);

// The folders whose names a lookup ignoring case had to list, kept so that
// each folder is listed once: the palette and the binary palette beside it
// share one listing. Only listings that succeeded are kept.
class FolderListings {
 public:
  // The names in `folder`, listed on the first call for it.
  const host::Result<std::vector<std::string>>& names(host::FileSystem& fs, const std::string& folder);
  // Lists every folder anew from here on.
  void forget() { listed_.clear(); }

 private:
  std::vector<std::pair<std::string, host::Result<std::vector<std::string>>>> listed_;
  host::Result<std::vector<std::string>> failed_;
};

// What an output channel's bytes go to, and what its way of writing keeps.
struct OutputFile {
  OutputWay way = OutputWay::kNewFile;
  std::string target_path;     // the host path the bytes are for
  std::string temporary_path;  // a temporary's hidden name; empty when it has none
  // The bytes of the full buffers of a temporary file: they wait here for
  // one write at the close. A replacement's stay once written, so that they
  // can still be written in place when the temporary cannot take the name's
  // place.
  std::string written;
  std::size_t sent = 0;  // how many of a replacement's the temporary has
  bool failed = false;   // a flush failed, so nothing replaces the target
  // Writing in place: where the next bytes go (the new bytes before it have
  // all gone over the old ones), the old size, and the old bytes from the
  // start up to as far as the new ones reach (none when the file could not
  // be read), put back when a step fails.
  std::uint64_t position = 0;
  std::uint64_t old_size = 0;
  std::string old_bytes;
  bool keeps_old_bytes = true;
};

struct ChannelRecord {
  Mode mode = Mode::kInput;
  host::Handle handle = -1;  // the file read, or the one the bytes are written to
  std::array<std::uint8_t, kBufferSize> buffer{};
  std::size_t buffer_index = 0;
  std::string full_file_name;

  // Input.
  std::size_t valid_count = 0;
  bool end_of_file = false;  // the end of the data has been met
  TextSource source;         // what the buffer is filled from

  // Output.
  OutputFile output;
};

class Channels {
 public:
  explicit Channels(host::FileSystem& fs);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Opens `name` on `channel` (1..255) for input or output, with the
  // default 512-byte buffer.
  void open_channel(std::string_view name, int channel, Mode mode);
  // Closes each listed open channel in order; unopened numbers are skipped.
  // An empty list closes every open channel. An output channel is flushed
  // first; when that or the close fails, the channel is closed and released
  // all the same before the error is raised.
  void close_channels(std::initializer_list<int> channels);
  // Closes every open channel, in the order of their numbers.
  void close_all_channels();
  // The text's bytes, then 13 10. Raises 52 or 54 for a bad channel.
  void write_line_to_channel(int channel, std::string_view text);

  ChannelRecord* find_channel(int channel);
  // The next byte 0..255 of an input channel, or -1 at the end of the file.
  // A byte 1Ah ends a disk file; once the end is met it is met on every read.
  // The buffer is filled through the channel's TextSource: a file with line
  // feeds alone reads as its CR LF twin, and a leading byte-order mark is
  // passed over.
  int read_channel_byte(ChannelRecord& record);
  // Steps back over the byte just delivered (one byte only).
  void unread_channel_byte(ChannelRecord& record);
  // The bytes that the next reads of an input channel deliver from its
  // buffer as it stands, without a fill (none once the end is met); a 1Ah
  // among them is still to be met through read_channel_byte. Passing over
  // `count` of them, none a 1Ah, is reading them.
  std::span<const std::uint8_t> buffered_channel_bytes(const ChannelRecord& record) const;
  void pass_over_channel_bytes(ChannelRecord& record, std::size_t count);

  bool any_open() const { return !records_.empty(); }

 private:
  host::Handle open_for_input(const HostPath& place);
  // Looks at what stands at the output name, refuses what may not be
  // written, and starts the way of writing that the entry calls for.
  void open_for_output(const HostPath& place, ChannelRecord& record);
  // One function for each way; the numbered error or none, the record left
  // with no handle on an error.
  ErrorNumber start_new_file(ChannelRecord& record);
  ErrorNumber start_replacement(ChannelRecord& record);
  ErrorNumber start_in_place(ChannelRecord& record);
  // Gives up the temporary file and writes what it took in place instead.
  ErrorNumber move_in_place(ChannelRecord& record);
  ErrorNumber write_in_place(ChannelRecord& record, std::span<const std::uint8_t> bytes);
  // Puts the old bytes and the old size back after a failed step in place,
  // which had overwritten the file up to `overwritten`.
  void put_old_bytes_back(ChannelRecord& record, std::uint64_t overwritten);
  // The end of an output channel: the last flush, the file given its place
  // or cut to its new size, the handle closed. The numbered error or none.
  ErrorNumber finish_output(ChannelRecord& record);
  ErrorNumber finish_in_place(ChannelRecord& record);
  // The temporary given up at the end: its bytes go in place, then the end
  // in place.
  ErrorNumber finish_moved_in_place(ChannelRecord& record);
  void close_one(int channel);
  // Closes the handle and releases the record, without a flush; a
  // temporary file goes too.
  void discard(int channel);
  // Closes the record's handle and drops its temporary file, if any.
  void close_and_drop(ChannelRecord& record);
  // Writes the buffer out, or for a temporary file keeps it for the write at
  // the close (`closing`): none, or the numbered error (61 for a disk that
  // took fewer bytes than asked).
  ErrorNumber flush(ChannelRecord& record, bool closing);
  // The temporary file's bytes that wait, in one write call.
  ErrorNumber send_to_temporary(ChannelRecord& record);
  void store_byte(int channel, ChannelRecord& record, std::uint8_t byte);

  host::FileSystem& fs_;
  std::map<int, std::unique_ptr<ChannelRecord>> records_;
  // Kept from one name's lookup to the next until an output is opened,
  // which may change the folder.
  FolderListings listings_;
};

}  // namespace veldrask::files
