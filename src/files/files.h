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

#include "host/file_system.h"

namespace veldrask::files {

struct HostPath;

inline constexpr int kMaxFullNameLength = 129;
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

struct ChannelRecord {
  Mode mode = Mode::kInput;
  host::Handle handle = -1;
  std::array<std::uint8_t, kBufferSize> buffer{};
  std::size_t buffer_index = 0;
  std::size_t valid_count = 0;
  bool end_of_file = false;       // input: the end of the data has been met
  bool truncate_pending = false;  // output in place: the first flush empties the file
  // Output through a temporary file: the bytes go to `temporary_path`,
  // which takes the place of `target_path` when the channel closes without
  // a failure. Empty when the file is written in place.
  std::string temporary_path;
  std::string target_path;
  bool failed = false;  // output: a flush failed, so nothing replaces the target
  std::string full_file_name;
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
  int read_channel_byte(ChannelRecord& record);
  // Steps back over the byte just delivered (one byte only).
  void unread_channel_byte(ChannelRecord& record);

  bool any_open() const { return !records_.empty(); }

 private:
  struct OutputPlace {
    host::Handle handle = -1;
    std::string temporary;  // empty when the target is written in place
    std::string target;
  };

  host::Handle open_for_input(const HostPath& place);
  OutputPlace open_for_output(const HostPath& place);
  void close_one(int channel);
  // Closes the handle and releases the record, without a flush; a
  // temporary file goes too.
  void discard(int channel);
  // Closes the record's handle and removes its temporary file, if any.
  void close_and_drop(const ChannelRecord& record);
  // Writes the buffer out: 0, or the numbered error (61 for a disk that
  // took fewer bytes than asked).
  int flush(ChannelRecord& record);
  void store_byte(int channel, ChannelRecord& record, std::uint8_t byte);

  host::FileSystem& fs_;
  std::map<int, std::unique_ptr<ChannelRecord>> records_;
  // Kept from one name's lookup to the next until an output is opened,
  // which may change the folder.
  FolderListings listings_;
};

}  // namespace veldrask::files
