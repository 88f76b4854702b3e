// Items read from an input channel, byte by byte from its buffer.
#include <string>

#include "error/numbered_error.h"
#include "input/input.h"

namespace veldrask::input {
namespace {

constexpr int kEnd = -1;
constexpr int kNul = 0;
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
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
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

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
  }
}

}  // namespace

text::Text read_file_item(files::Channels& channels, text::StringSpace& space, int channel) {
  files::ChannelRecord* record = channel >= 1 && channel <= 255 ? channels.find_channel(channel) : nullptr;
  if (record == nullptr) raise_error(err::kBadFileNameOrNumber);
  if (record->mode != files::Mode::kInput) raise_error(err::kInputPastEndOfFile);

  int byte = channels.read_channel_byte(*record);
  while (byte == kBlank) byte = channels.read_channel_byte(*record);
  if (byte == kEnd) raise_error(err::kInputPastEndOfFile);

  Collector collected;
  if (byte == kQuote) {
    collected.add(byte);
    collect_quoted(channels, *record, collected);
  } else {
    collect_unquoted(channels, *record, byte, collected);
  }

  text::Text item = scan_item(collected.bytes(), 0).item;
  space.require(item.size());
  return item;
}

}  // namespace veldrask::input
