// Numbered channels over the host's files: opening with its checks, the
// 512-byte buffers, and every host failure turned into its numbered error.
#include <new>
#include <span>

#include "error/numbered_error.h"
#include "files/file_errors.h"
#include "files/files.h"
#include "files/host_path.h"
#include "host/error_codes.h"
#include "text/text.h"

namespace veldrask::files {
namespace {

constexpr int kMaxChannel = 255;
constexpr std::uint8_t kEndOfFileMark = 0x1A;

bool is_device_form(std::string_view name) {
  constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                           "LPT1", "LPT2", "LPT3", "PIPE"};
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
  for (const auto& [number, record] : records_) fs_.close(record->handle);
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
  if (mode == Mode::output) {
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

  const HostPath place = map_to_host_path(fs_, full.name);
  record->mode = mode;
  record->handle = record->mode == Mode::input ? open_for_input(place) : open_for_output(place);

  const host::Result<bool> device = fs_.is_character_device(record->handle);
  if (!device.ok() || device.value) {
    fs_.close(record->handle);
    raise_error(device.ok() ? err::kDeviceUnavailable : numbered_error(FileStep::transfer, device.error));
  }
  record->buffer_index = 0;
  record->valid_count = 0;
  record->end_of_file = false;
  record->truncate_pending = record->mode == Mode::output;
  record->full_file_name = full.name;
  records_[channel] = std::move(record);
}

host::Handle Channels::open_for_input(const HostPath& place) {
  if (place.error != host::Fault::kNone) raise_error(numbered_error(FileStep::open_input, place.error));
  const host::Result<host::Handle> opened = fs_.open_for_reading(place.path);
  if (!opened.ok()) raise_error(numbered_error(FileStep::open_input, opened.error));
  return opened.value;
}

host::Handle Channels::open_for_output(const HostPath& place) {
  if (place.error != host::Fault::kNone) raise_error(numbered_error(FileStep::first_open, place.error));
  if (place.exists) {
    // Checked here rather than left to the host, which lets a superuser
    // write to a read-only file.
    const host::Result<host::FileStatus> status = fs_.status(place.path);
    if (status.ok()) {
      if (status.value.kind == host::EntryKind::directory) raise_error(err::kPathFileAccessError);
      // No device, FIFO or socket is opened: nothing may wait for a peer.
      if (status.value.kind == host::EntryKind::character_device || status.value.kind == host::EntryKind::other) {
        raise_error(err::kDeviceUnavailable);
      }
      if (status.value.read_only) raise_error(err::kPathFileAccessError);
    } else if (status.error != host::Fault::kNotFound) {
      raise_error(numbered_error(FileStep::first_open, status.error));
    }
  }
  host::Result<host::Handle> opened = fs_.open_for_writing(place.path);
  if (opened.ok()) return opened.value;
  const host::DosCondition first = host::dos_condition(opened.error);
  if (first.critical != host::critical::kNone || first.code != host::dos::kFileNotFound) {
    raise_error(numbered_error(FileStep::first_open, opened.error));
  }
  // A missing file is made empty at once, then opened like an existing one.
  // One that appeared in between is simply opened.
  const host::Fault created = fs_.create_file(place.path);
  if (created != host::Fault::kNone && created != host::Fault::kExists)
    raise_error(numbered_error(FileStep::create, created));
  opened = fs_.open_for_writing(place.path);
  if (!opened.ok()) raise_error(numbered_error(FileStep::second_open, opened.error));
  return opened.value;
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
  int error = 0;
  if (record.mode == Mode::output) error = flush(record).error;
  // Nothing is appended: the file ends with the last byte written.
  const host::Fault closed = fs_.close(record.handle);
  records_.erase(it);
  if (error != 0) raise_error(error);
  if (closed != host::Fault::kNone) {
    raise_error(is_disk_full(closed) ? err::kDiskFull : numbered_error(FileStep::transfer, closed));
  }
}

void Channels::discard(int channel) {
  const auto it = records_.find(channel);
  fs_.close(it->second->handle);
  records_.erase(it);
}

Channels::FlushOutcome Channels::flush(ChannelRecord& record) {
  if (record.truncate_pending) {
    // The file's old bytes go with the first flush, not at the open.
    record.truncate_pending = false;
    if (const host::Fault failed = fs_.truncate_here(record.handle); failed != host::Fault::kNone) {
      record.buffer_index = 0;
      return {numbered_error(FileStep::transfer, failed), false};
    }
  }
  const std::size_t waiting = record.buffer_index;
  record.buffer_index = 0;
  if (waiting == 0) return {};
  const host::Result<std::size_t> written =
      fs_.write(record.handle, std::span<const std::uint8_t>(record.buffer.data(), waiting));
  if (!written.ok()) {
    if (is_disk_full(written.error)) return {err::kDiskFull, true};
    return {numbered_error(FileStep::transfer, written.error), false};
  }
  if (written.value < waiting) return {err::kDiskFull, true};
  return {};
}

void Channels::store_byte(int channel, ChannelRecord& record, std::uint8_t byte) {
  if (record.buffer_index == kBufferSize) {
    const FlushOutcome outcome = flush(record);
    if (outcome.error != 0) {
      // A disk that took only part of the bytes leaves the channel closed.
      if (outcome.short_write) discard(channel);
      raise_error(outcome.error);
    }
  }
  record.buffer[record.buffer_index++] = byte;
}

void Channels::write_line_to_channel(int channel, std::string_view text) {
  ChannelRecord* record = channel >= 1 && channel <= kMaxChannel ? find_channel(channel) : nullptr;
  if (record == nullptr) raise_error(err::kBadFileNameOrNumber);
  if (record->mode != Mode::output) raise_error(err::kBadFileMode);
  // The line width is 255, so no line end is ever put into the text.
  for (const char c : text) store_byte(channel, *record, static_cast<std::uint8_t>(c));
  store_byte(channel, *record, 0x0D);
  store_byte(channel, *record, 0x0A);
}

int Channels::read_channel_byte(ChannelRecord& record) {
  if (record.end_of_file) return -1;
  if (record.buffer_index >= record.valid_count) {
    const host::Result<std::size_t> got =
        fs_.read(record.handle, std::span<std::uint8_t>(record.buffer.data(), kBufferSize));
    if (!got.ok()) raise_error(numbered_error(FileStep::transfer, got.error));
    if (got.value == 0) {
      record.end_of_file = true;
      return -1;
    }
    record.valid_count = got.value;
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

}  // namespace veldrask::files
