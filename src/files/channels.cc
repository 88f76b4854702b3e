// Numbered channels over the host's files: opening with its checks, the
// 512-byte buffers, and every host failure turned into its numbered error.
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
  } else {
    OutputPlace out = open_for_output(place);
    record->handle = out.handle;
    record->temporary_path = std::move(out.temporary);
    record->target_path = std::move(out.target);
  }

  const host::Result<bool> device = fs_.is_character_device(record->handle);
  if (!device.ok() || device.value) {
    close_and_drop(*record);
    raise_error(device.ok() ? err::kDeviceUnavailable : file_error(FileStep::kOpenFileCall, device.error));
  }
  record->buffer_index = 0;
  record->valid_count = 0;
  record->end_of_file = false;
  record->truncate_pending = record->mode == Mode::kOutput && record->temporary_path.empty();
  record->full_file_name = full.name;
  records_[channel] = std::move(record);
}

host::Handle Channels::open_for_input(const HostPath& place) {
  if (place.error != host::Fault::kNone) raise_error(file_error(FileStep::kOpenInput, place.error));
  const host::Result<host::Handle> opened = fs_.open_for_reading(place.path);
  if (!opened.ok()) raise_error(file_error(FileStep::kOpenInput, opened.error));
  return opened.value;
}

// An existing file is opened first, which is where a file that may not be
// written is refused. The bytes then go to a temporary file beside it,
// which takes its place when the channel closes, so that a failed write
// leaves the old file as it was. Where the folder allows no new file, the
// file is written in place, emptied at the first flush. A new name gets a
// temporary file as well, so a failed write leaves nothing.
Channels::OutputPlace Channels::open_for_output(const HostPath& place) {
  if (place.error != host::Fault::kNone) raise_error(file_error(FileStep::kOpenOutput, place.error));
  if (place.exists) {
    // Checked here rather than left to the host, which lets a superuser
    // write to a read-only file.
    const host::Result<host::FileStatus> status = fs_.status(place.path);
    if (status.ok()) {
      if (status.value.kind == host::EntryKind::kDirectory) raise_error(err::kPathFileAccessError);
      // No device, FIFO or socket is opened: nothing may wait for a peer.
      if (status.value.kind == host::EntryKind::kCharacterDevice || status.value.kind == host::EntryKind::kOther) {
        raise_error(err::kDeviceUnavailable);
      }
      if (status.value.read_only) raise_error(err::kPathFileAccessError);
    } else if (status.error != host::Fault::kNotFound) {
      raise_error(file_error(FileStep::kOpenOutput, status.error));
    }
  }
  const host::Result<std::string> target = fs_.link_target(place.path);
  if (!target.ok()) raise_error(file_error(FileStep::kOpenOutput, target.error));

  OutputPlace out;
  out.target = target.value;
  const host::Result<host::Handle> opened = fs_.open_for_writing(out.target);
  // A file that is not there is made below.
  if (!opened.ok() && opened.error != host::Fault::kNotFound) {
    raise_error(file_error(FileStep::kOpenOutput, opened.error));
  }
  const host::Result<host::Temporary> temporary = fs_.create_temporary(out.target);
  if (temporary.ok()) {
    if (opened.ok()) fs_.close(opened.value);
    out.handle = temporary.value.handle;
    out.temporary = temporary.value.path;
    return out;
  }
  if (opened.ok() && temporary.error == host::Fault::kAccessDenied) {
    out.handle = opened.value;
    return out;
  }
  if (opened.ok()) fs_.close(opened.value);
  raise_error(file_error(FileStep::kCreate, temporary.error));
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
  if (record.mode == Mode::kOutput) error = flush(record);
  // Nothing is appended: the file ends with the last byte written.
  const host::Fault closed = fs_.close(record.handle);
  if (error == 0 && closed != host::Fault::kNone) {
    error = file_error(FileStep::kStore, closed);
  }
  if (!record.temporary_path.empty()) {
    // The complete file takes the old one's place; anything less goes.
    if (error == 0 && !record.failed) {
      if (const host::Fault moved = fs_.replace(record.temporary_path, record.target_path);
          moved != host::Fault::kNone) {
        error = file_error(FileStep::kStore, moved);
      }
    }
    if (error != 0 || record.failed) fs_.remove(record.temporary_path);
  }
  records_.erase(it);
  if (error != 0) raise_error(error);
}

void Channels::discard(int channel) {
  const auto it = records_.find(channel);
  close_and_drop(*it->second);
  records_.erase(it);
}

void Channels::close_and_drop(const ChannelRecord& record) {
  fs_.close(record.handle);
  if (!record.temporary_path.empty()) fs_.remove(record.temporary_path);
}

int Channels::flush(ChannelRecord& record) {
  if (record.truncate_pending) {
    // The file's old bytes go with the first flush, not at the open.
    record.truncate_pending = false;
    if (const host::Fault failed = fs_.truncate_here(record.handle); failed != host::Fault::kNone) {
      record.buffer_index = 0;
      record.failed = true;
      return file_error(FileStep::kOpenFileCall, failed);
    }
  }
  const std::size_t waiting = record.buffer_index;
  record.buffer_index = 0;
  if (waiting == 0) return 0;
  const host::Result<std::size_t> written =
      fs_.write(record.handle, std::span<const std::uint8_t>(record.buffer.data(), waiting));
  if (!written.ok()) {
    record.failed = true;
    return file_error(FileStep::kStore, written.error);
  }
  if (written.value < waiting) {
    record.failed = true;
    return err::kDiskFull;
  }
  return 0;
}

void Channels::store_byte(int channel, ChannelRecord& record, std::uint8_t byte) {
  if (record.buffer_index == kBufferSize) {
    if (const int error = flush(record); error != 0) {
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
    const host::Result<std::size_t> got =
        fs_.read(record.handle, std::span<std::uint8_t>(record.buffer.data(), kBufferSize));
    if (!got.ok()) raise_error(file_error(FileStep::kOpenFileCall, got.error));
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
