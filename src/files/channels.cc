// Numbered channels over the host's files: opening with its checks, the
// 512-byte buffers, and every host failure turned into its numbered error.
#include <algorithm>
#include <new>
#include <span>

#include "error/numbered_error.h"
#include "files/file_errors.h"
#include "files/files.h"
#include "files/host_path.h"
#include "text/text.h"

namespace veldrask::files {
namespace {

constexpr int kMaxChannel = 255;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
// A temporary file takes the bytes of its full buffers in one write at the
// close: nobody sees it before it has them all. Only this many wait for it,
// so that a long output still goes out as it is written.
constexpr std::size_t kHeldForTemporary = 32 * 1024;

bool is_device_form(std::string_view name) {
  constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  for (const std::string_view device : kDevices) {
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i) {
      if (text::to_upper(name[i]) != device[i]) same = false;
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

Channels::Channels(host::FileSystem& fs) : fs_(fs) {}

Channels::~Channels() {
  // The ending closes every channel with its flush; this only gives back the
  // handles of channels that were left open some other way.
  for (const auto& [number, record] : records_) close_and_drop(*record);
}

ChannelRecord* Channels::find_channel(int channel) {
  const auto it = records_.find(channel);
  return it == records_.end() ? nullptr : it->second.get();
}

void Channels::open_channel(std::string_view name, int channel, Mode mode) {
  if (name.empty()) raise_error(err::kBadFileNameOrNumber);
  // The program needs no device channels.
  if (is_device_form(name)) raise_error(err::kDeviceUnavailable);
  const FullFileName full = build_full_file_name(fs_, name);
  if (full.wild) raise_error(err::kBadFileName);
  if (channel < 1 || channel > kMaxChannel) raise_error(err::kBadFileNameOrNumber);
  if (records_.count(channel) != 0) raise_error(err::kFileAlreadyOpen);
  if (mode == Mode::kOutput) {
    for (const auto& [number, record] : records_) {
      if (record->full_file_name == full.name) raise_error(err::kFileAlreadyOpen);
    }
  }

  std::unique_ptr<ChannelRecord> record;
  try {
    record = std::make_unique<ChannelRecord>();
  } catch (const std::bad_alloc&) {
    raise_error(err::kOutOfMemory);
  }

  const HostPath place = map_to_host_path(fs_, full, &listings_);
  if (mode == Mode::kOutput) listings_.forget();
  record->mode = mode;
  if (mode == Mode::kInput) {
    record->handle = open_for_input(place);
    record->source = TextSource(place.path);
  } else {
    open_for_output(place, *record);
  }

  const host::Result<bool> device = fs_.is_character_device(record->handle);
  if (!device.ok() || device.value) {
    close_and_drop(*record);
    raise_error(device.ok() ? err::kDeviceUnavailable : file_error(FileStep::kOpenFileCall, device.error));
  }
  record->buffer_index = 0;
  record->valid_count = 0;
  record->end_of_file = false;
  record->full_file_name = full.name;
  records_[channel] = std::move(record);
}

host::Handle Channels::open_for_input(const HostPath& place) {
  if (place.error != host::Fault::kNone) raise_error(file_error(FileStep::kOpenInput, place.error));
  const host::Result<host::Handle> opened = fs_.open_for_reading(place.path);
  if (!opened.ok()) raise_error(file_error(FileStep::kOpenInput, opened.error));
  return opened.value;
}

OutputWay choose_output_way(const host::OutputEntry& entry) {
  if (!entry.exists) return OutputWay::kNewFile;
  return entry.replaceable ? OutputWay::kReplace : OutputWay::kInPlace;
}

namespace {

// A temporary file that the folder or the disk will not have, or that
// cannot stand in the old file's place: the old file is written in place.
bool in_place_instead(host::Fault fault) {
  return fault == host::Fault::kAccessDenied || fault == host::Fault::kSharingViolation ||
         fault == host::Fault::kNoSpace || fault == host::Fault::kExists;
}

// The numbered error for what stands at the output name when it may not be
// written; none when it may, or when nothing stands there.
ErrorNumber refusal(const host::OutputEntry& entry) {
  if (!entry.exists) return err::kNone;
  // A link to nothing is not written through: that would make a file
  // wherever the link points.
  if (entry.dangling) return err::kPathFileAccessError;
  const host::FileStatus& target = entry.target;
  if (target.kind == host::EntryKind::kDirectory) return err::kPathFileAccessError;
  // No device, FIFO or socket is opened: nothing may wait for a peer.
  if (target.kind == host::EntryKind::kCharacterDevice || target.kind == host::EntryKind::kOther) {
    return err::kDeviceUnavailable;
  }
  // Checked here rather than left to the host, which lets a superuser
  // write to a read-only file.
  if (target.read_only) return err::kPathFileAccessError;
  return err::kNone;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Nothing at the name: a temporary file takes it once complete, so a failed
// write leaves nothing. A plain file of the runner's own: the same, renamed
// over it with its properties. Anything else that may be written (a link, a
// file with other names, another user's file) is written in place through
// its own name, where the kernel follows a link and applies its own checks.
void Channels::open_for_output(const HostPath& place, ChannelRecord& record) {
  OutputFile& output = record.output;
  if (place.error != host::Fault::kNone) raise_error(file_error(FileStep::kOpenOutput, place.error));
  // A name that the lookup found nothing at (by its exact spelling, nor in
  // its folder's listing) is not asked about again. An entry that comes
  // there meanwhile, a link to nothing among them, is never replaced: the
  // new file's publication refuses it with 75, as that link is refused.
  const host::Result<host::OutputEntry> entry =
      place.exists ? fs_.output_entry(place.path) : host::Result<host::OutputEntry>{};
  if (!entry.ok()) raise_error(file_error(FileStep::kOpenOutput, entry.error));
  if (const ErrorNumber refused = refusal(entry.value); refused != err::kNone) raise_error(refused);
  output.target_path = place.path;
  output.way = choose_output_way(entry.value);
  ErrorNumber error = err::kNone;
  switch (output.way) {
    case OutputWay::kNewFile:
      error = start_new_file(record);
      break;
    case OutputWay::kReplace:
      error = start_replacement(record);
      break;
    case OutputWay::kInPlace:
      error = start_in_place(record);
      break;
  }
  if (error != err::kNone) raise_error(error);
}

ErrorNumber Channels::start_new_file(ChannelRecord& record) {
  const host::Result<host::Temporary> temporary = fs_.create_temporary(record.output.target_path, false);
  if (!temporary.ok()) return file_error(FileStep::kCreate, temporary.error);
  record.handle = temporary.value.handle;
  record.output.temporary_path = temporary.value.path;
  return err::kNone;
}

ErrorNumber Channels::start_replacement(ChannelRecord& record) {
  OutputFile& output = record.output;
  const host::Result<host::Temporary> temporary = fs_.create_temporary(output.target_path, true);
  if (!temporary.ok()) {
    if (!in_place_instead(temporary.error)) return file_error(FileStep::kCreate, temporary.error);
    return start_in_place(record);
  }
  record.handle = temporary.value.handle;
  output.temporary_path = temporary.value.path;
  return err::kNone;
}

// The file is opened for reading too, so that the old bytes the new ones
// cover can be kept; a file that may be written but not read is written
// without them.
ErrorNumber Channels::start_in_place(ChannelRecord& record) {
  OutputFile& output = record.output;
  host::Result<host::Handle> opened = fs_.open_for_update(output.target_path);
  output.keeps_old_bytes = true;
  if (!opened.ok() && opened.error == host::Fault::kAccessDenied) {
    opened = fs_.open_for_writing(output.target_path);
    output.keeps_old_bytes = false;
  }
  if (!opened.ok()) return file_error(FileStep::kOpenOutput, opened.error);
  const host::Result<std::uint64_t> size = fs_.size_of(opened.value);
  if (!size.ok()) {
    fs_.close(opened.value);
    return file_error(FileStep::kOpenFileCall, size.error);
  }
  record.handle = opened.value;
  output.way = OutputWay::kInPlace;
  output.position = 0;
  output.old_size = size.value;
  output.old_bytes.clear();
  return err::kNone;
}

ErrorNumber Channels::move_in_place(ChannelRecord& record) {
  close_and_drop(record);
  if (const ErrorNumber error = start_in_place(record); error != err::kNone) return error;
  std::string written;
  written.swap(record.output.written);
  record.output.sent = 0;
  return write_in_place(record, bytes_of(written));
}

ErrorNumber Channels::write_in_place(ChannelRecord& record, std::span<const std::uint8_t> bytes) {
  OutputFile& output = record.output;
  if (bytes.empty()) return err::kNone;
  const std::uint64_t end = output.position + bytes.size();
  // The old bytes this write covers are read before it.
  const std::uint64_t wanted = std::min(end, output.old_size);
  while (output.keeps_old_bytes && output.old_bytes.size() < wanted) {
    std::uint8_t chunk[kBufferSize];
    const std::size_t count = std::min<std::uint64_t>(sizeof chunk, wanted - output.old_bytes.size());
    const host::Result<std::size_t> got =
        fs_.read_at(record.handle, output.old_bytes.size(), std::span<std::uint8_t>(chunk, count));
    if (!got.ok()) {
      put_old_bytes_back(record, output.position);
      return file_error(FileStep::kOpenFileCall, got.error);
    }
    if (got.value == 0) {
      // The file became shorter meanwhile: its end is the old size.
      output.old_size = output.old_bytes.size();
      break;
    }
    output.old_bytes.append(reinterpret_cast<const char*>(chunk), got.value);
  }
  const host::Result<std::size_t> put = fs_.write_at(record.handle, output.position, bytes);
  if (!put.ok() || put.value < bytes.size()) {
    put_old_bytes_back(record, output.position + (put.ok() ? put.value : 0));
    return put.ok() ? err::kDiskFull : file_error(FileStep::kStore, put.error);
  }
  output.position = end;
  return err::kNone;
}

void Channels::put_old_bytes_back(ChannelRecord& record, std::uint64_t overwritten) {
  OutputFile& output = record.output;
  if (output.keeps_old_bytes) {
    // Only what was overwritten, so a limit that stopped the new bytes does
    // not stop the old ones.
    std::size_t done = 0;
    const std::size_t count = std::min<std::uint64_t>(overwritten, output.old_bytes.size());
    while (done < count) {
      const host::Result<std::size_t> put =
          fs_.write_at(record.handle, done, bytes_of(output.old_bytes).subspan(done, count - done));
      if (!put.ok() || put.value == 0) break;
      done += put.value;
    }
  }
  if (overwritten > output.old_size) fs_.cut_at(record.handle, output.old_size);
  output.failed = true;
}

void Channels::close_channels(std::initializer_list<int> channels) {
  if (channels.size() == 0) {
    close_all_channels();
    return;
  }
  for (const int channel : channels) {
    if (records_.count(channel) != 0) close_one(channel);
  }
}

void Channels::close_all_channels() {
  while (!records_.empty()) close_one(records_.begin()->first);
}

void Channels::close_one(int channel) {
  const auto it = records_.find(channel);
  ChannelRecord& record = *it->second;
  ErrorNumber error = err::kNone;
  if (record.mode == Mode::kOutput) {
    error = finish_output(record);
  } else if (const host::Fault closed = fs_.close(record.handle); closed != host::Fault::kNone) {
    error = file_error(FileStep::kStore, closed);
  }
  records_.erase(it);
  if (error != err::kNone) raise_error(error);
}

ErrorNumber Channels::finish_output(ChannelRecord& record) {
  OutputFile& output = record.output;
  const ErrorNumber error = flush(record, true);
  if (record.handle < 0) return error;  // a way that failed left nothing open
  if (output.way == OutputWay::kInPlace) {
    const ErrorNumber finished = finish_in_place(record);
    return error != err::kNone ? error : finished;
  }
  if (error != err::kNone || output.failed) {
    // Anything less than the complete file goes.
    close_and_drop(record);
    return error;
  }
  const bool replacing = output.way == OutputWay::kReplace;
  if (replacing) {
    const host::Fault copied = fs_.copy_properties(record.handle, output.target_path);
    // What cannot be carried over stays where it is: the bytes go in place.
    if (copied == host::Fault::kAccessDenied) return finish_moved_in_place(record);
    if (copied != host::Fault::kNone) {
      close_and_drop(record);
      return file_error(FileStep::kStore, copied);
    }
  }
  const host::Fault published = fs_.publish({record.handle, output.temporary_path}, output.target_path, replacing);
  record.handle = -1;
  output.temporary_path.clear();
  if (published == host::Fault::kNone) return err::kNone;
  // A folder that refuses the rename, a file held open that lets others
  // write: in place.
  if (replacing && in_place_instead(published)) return finish_moved_in_place(record);
  return file_error(FileStep::kStore, published);
}

ErrorNumber Channels::finish_moved_in_place(ChannelRecord& record) {
  const ErrorNumber error = move_in_place(record);
  if (record.handle < 0) return error;
  const ErrorNumber finished = finish_in_place(record);
  return error != err::kNone ? error : finished;
}

// The file is cut where the new bytes end; a failure puts the old ones back.
ErrorNumber Channels::finish_in_place(ChannelRecord& record) {
  OutputFile& output = record.output;
  ErrorNumber error = err::kNone;
  if (!output.failed && output.old_size > output.position) {
    if (const host::Fault cut = fs_.cut_at(record.handle, output.position); cut != host::Fault::kNone) {
      put_old_bytes_back(record, output.position);
      error = file_error(FileStep::kOpenFileCall, cut);
    }
  }
  const host::Fault closed = fs_.close(record.handle);
  record.handle = -1;
  if (error == err::kNone && closed != host::Fault::kNone) error = file_error(FileStep::kStore, closed);
  return error;
}

void Channels::discard(int channel) {
  const auto it = records_.find(channel);
  close_and_drop(*it->second);
  records_.erase(it);
}

void Channels::close_and_drop(ChannelRecord& record) {
  OutputFile& output = record.output;
  if (record.handle >= 0) fs_.close(record.handle);
  if (!output.temporary_path.empty()) fs_.remove(output.temporary_path);
  record.handle = -1;
  output.temporary_path.clear();
}

ErrorNumber Channels::flush(ChannelRecord& record, bool closing) {
  OutputFile& output = record.output;
  const std::size_t waiting = record.buffer_index;
  record.buffer_index = 0;
  if (output.failed || record.handle < 0) return err::kNone;
  const auto bytes = std::span<const std::uint8_t>(record.buffer.data(), waiting);
  if (output.way == OutputWay::kInPlace) return write_in_place(record, bytes);
  output.written.append(reinterpret_cast<const char*>(bytes.data()), waiting);
  if (!closing && output.written.size() - output.sent < kHeldForTemporary) return err::kNone;
  return send_to_temporary(record);
}

ErrorNumber Channels::send_to_temporary(ChannelRecord& record) {
  OutputFile& output = record.output;
  const std::span<const std::uint8_t> bytes = bytes_of(output.written).subspan(output.sent);
  if (bytes.empty()) return err::kNone;
  const host::Result<std::size_t> written = fs_.write(record.handle, bytes);
  if (written.ok() && written.value == bytes.size()) {
    // Only a replacement may yet be written in place.
    if (output.way == OutputWay::kReplace) {
      output.sent = output.written.size();
    } else {
      output.written.clear();
    }
    return err::kNone;
  }
  // No room for the temporary file's bytes: the old file's own blocks
  // may still take them.
  if (output.way == OutputWay::kReplace && (written.ok() || written.error == host::Fault::kNoSpace)) {
    const ErrorNumber error = move_in_place(record);
    if (error != err::kNone) output.failed = true;
    return error;
  }
  output.failed = true;
  if (!written.ok()) return file_error(FileStep::kStore, written.error);
  return err::kDiskFull;
}

void Channels::store_byte(int channel, ChannelRecord& record, std::uint8_t byte) {
  if (record.buffer_index == kBufferSize) {
    if (const ErrorNumber error = flush(record, false); error != err::kNone) {
      // A disk that took only part of the bytes leaves the channel closed.
      if (error == err::kDiskFull) discard(channel);
      raise_error(error);
    }
  }
  record.buffer[record.buffer_index++] = byte;
}

void Channels::write_line_to_channel(int channel, std::string_view text) {
  ChannelRecord* record = channel >= 1 && channel <= kMaxChannel ? find_channel(channel) : nullptr;
  if (record == nullptr) raise_error(err::kBadFileNameOrNumber);
  if (record->mode != Mode::kOutput) raise_error(err::kBadFileMode);
  // The line width is 255, so no line end is ever put into the text.
  for (const char c : text) store_byte(channel, *record, static_cast<std::uint8_t>(c));
  store_byte(channel, *record, 0x0D);
  store_byte(channel, *record, 0x0A);
}

int Channels::read_channel_byte(ChannelRecord& record) {
  if (record.end_of_file) return -1;
  if (record.buffer_index >= record.valid_count) {
    const std::size_t got = record.source.fill(fs_, record.handle, record.buffer);
    if (got == 0) {
      record.end_of_file = true;
      return -1;
    }
    record.valid_count = got;
    record.buffer_index = 0;
  }
  const std::uint8_t byte = record.buffer[record.buffer_index++];
  if (byte == kEndOfFileMark) {
    // The mark stays unread, and so does everything after it.
    --record.buffer_index;
    record.end_of_file = true;
    return -1;
  }
  return byte;
}

void Channels::unread_channel_byte(ChannelRecord& record) {
  if (record.buffer_index > 0) --record.buffer_index;
}

std::span<const std::uint8_t> Channels::buffered_channel_bytes(const ChannelRecord& record) const {
  if (record.end_of_file || record.buffer_index >= record.valid_count) return {};
  return std::span<const std::uint8_t>(record.buffer)
      .subspan(record.buffer_index, record.valid_count - record.buffer_index);
}

void Channels::pass_over_channel_bytes(ChannelRecord& record, std::size_t count) { record.buffer_index += count; }

}  // namespace veldrask::files
