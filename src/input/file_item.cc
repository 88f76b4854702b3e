// Items read from an input channel: the bytes that end or change an item
// one at a time, the plain runs between them straight from the buffer, and
// a plain line that the buffer holds whole straight into its variable.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "error/numbered_error.h"
#include "input/input.h"

namespace veldrask::input {
namespace {

constexpr int kEnd = -1;
constexpr int kNul = 0;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
constexpr int kEndOfFileMark = 26;
constexpr int kBlank = 32;
constexpr int kQuote = 34;
constexpr int kComma = 44;
constexpr std::size_t kMaxCollected = 32766;

class Collector {
 public:
  void add(int byte) {
    if (bytes_.size() == kMaxCollected) raise_error(err::kIllegalFunctionCall);
    bytes_.push_back(static_cast<char>(byte));
  }
  // The plain bytes at the front of the channel's buffer, read and added
  // as add() would one by one: the byte that would pass the limit is read,
  // then refused.
  void add_plain_run(files::Channels& channels, files::ChannelRecord& record, std::span<const std::uint8_t> run) {
    const std::size_t room = kMaxCollected - bytes_.size();
    if (run.size() > room) {
      bytes_.append(reinterpret_cast<const char*>(run.data()), room);
      channels.pass_over_channel_bytes(record, room + 1);
      raise_error(err::kIllegalFunctionCall);
    }
    bytes_.append(reinterpret_cast<const char*>(run.data()), run.size());
    channels.pass_over_channel_bytes(record, run.size());
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// A byte of an unquoted item that is only collected: not one that ends the
// item (a comma, a carriage return), is dropped (NUL, a line feed) or ends
// the file (1Ah).
constexpr bool is_plain(std::uint8_t byte) {
  return byte != kNul && byte != kLineFeed && byte != kReturn && byte != kComma && byte != kEndOfFileMark;
}

// From an opening quotation mark (already collected) to the closing one;
// then what follows the item on its line.
void collect_quoted(files::Channels& channels, files::ChannelRecord& record, Collector& collected) {
  for (;;) {
    const int byte = channels.read_channel_byte(record);
    if (byte == kEnd) return;
    if (byte == kQuote) break;
    if (byte != kNul) collected.add(byte);
  }
  for (;;) {
    const int byte = channels.read_channel_byte(record);
    if (byte == kBlank) continue;
    if (byte == kEnd || byte == kComma) return;
    if (byte == kReturn) {
      const int next = channels.read_channel_byte(record);
      if (next != kLineFeed && next != kEnd) channels.unread_channel_byte(record);
      return;
    }
    // The next item starts with this byte.
    channels.unread_channel_byte(record);
    return;
  }
}

// From `byte` to a comma, a carriage return or the end of the file. A line
// feed ends nothing, and neither does a carriage return right after one.
void collect_unquoted(files::Channels& channels, files::ChannelRecord& record, int byte, Collector& collected) {
  bool after_line_feed = false;
  for (;; byte = channels.read_channel_byte(record)) {
    if (byte == kEnd || byte == kComma) return;
    if (byte == kReturn && !after_line_feed) {
      const int next = channels.read_channel_byte(record);
      if (next != kLineFeed && next != kEnd) channels.unread_channel_byte(record);
      return;
    }
    const bool line_feed = byte == kLineFeed;
    if (!line_feed && byte != kReturn && byte != kNul) collected.add(byte);
    after_line_feed = line_feed;
    // The plain bytes that follow, as far as the buffer holds them.
    const std::span<const std::uint8_t> buffered = channels.buffered_channel_bytes(record);
    std::size_t plain = 0;
    while (plain < buffered.size() && is_plain(buffered[plain])) ++plain;
    if (plain == 0) continue;
    collected.add_plain_run(channels, record, buffered.first(plain));
    after_line_feed = false;
  }
}

// The channel's bytes as one line: an unquoted item and its line end.
struct BufferedLine {
  std::string_view item;  // trailing blanks cut
  std::size_t consumed;   // the bytes up to and with the 13 10
};

// The line at the front of `bytes` when the rule would read it from these
// bytes alone as its item and its line end: blanks, then a byte that starts
// an unquoted item and is not one that the cut passes over (a tab), then
// plain bytes up to 13 10. Nothing for any other bytes, which then go the
// byte-by-byte way.
std::optional<BufferedLine> buffered_line(std::span<const std::uint8_t> bytes) {
  std::size_t first = 0;
  while (first < bytes.size() && bytes[first] == kBlank) ++first;
  if (first == bytes.size() || bytes[first] == kQuote || bytes[first] == kTab || !is_plain(bytes[first])) {
    return std::nullopt;
  }
  std::size_t end = first + 1;
  while (end < bytes.size() && is_plain(bytes[end])) ++end;
  if (end + 1 >= bytes.size() || bytes[end] != kReturn || bytes[end + 1] != kLineFeed) return std::nullopt;
  std::size_t item_end = end;
  while (bytes[item_end - 1] == kBlank) --item_end;  // bytes[first] is no blank
  return BufferedLine{{reinterpret_cast<const char*>(bytes.data()) + first, item_end - first}, end + 2};
}

files::ChannelRecord& input_channel(files::Channels& channels, int channel) {
  files::ChannelRecord* record = channel >= 1 && channel <= 255 ? channels.find_channel(channel) : nullptr;
  if (record == nullptr) raise_error(err::kBadFileNameOrNumber);
  if (record->mode != files::Mode::kInput) raise_error(err::kInputPastEndOfFile);
  return *record;
}

text::Text read_item(files::Channels& channels, text::StringSpace& space, files::ChannelRecord& record) {
  int byte = channels.read_channel_byte(record);
  while (byte == kBlank) byte = channels.read_channel_byte(record);
  if (byte == kEnd) raise_error(err::kInputPastEndOfFile);

  Collector collected;
  if (byte == kQuote) {
    collected.add(byte);
    collect_quoted(channels, record, collected);
  } else {
    collect_unquoted(channels, record, byte, collected);
  }

  text::Text item = cut_first_item(collected.take());
  space.require(item.size());
  return item;
}

}  // namespace

text::Text read_file_item(files::Channels& channels, text::StringSpace& space, int channel) {
  return read_item(channels, space, input_channel(channels, channel));
}

void assign_file_item(files::Channels& channels, text::StringSpace& space, int channel, text::Text& variable) {
  files::ChannelRecord& record = input_channel(channels, channel);
  if (const std::optional<BufferedLine> line = buffered_line(channels.buffered_channel_bytes(record))) {
    // Consumed before the charge, as the item read byte by byte is.
    channels.pass_over_channel_bytes(record, line->consumed);
    space.require(line->item.size());
    text::assign_text(space, variable, line->item);
    return;
  }
  text::assign_text(space, variable, read_item(channels, space, record));
}

}  // namespace veldrask::input
