#include "console/keyboard.h"

namespace veldrask::console {

namespace {

constexpr PcKey kEnterKey{13, host::scan::kEnter};
// A poll that found nothing twice in a row waits this long for a key.
constexpr int kPollWaitMs = 20;

// Extended keys that a poll hands on; every other one is dropped.
bool poll_keeps_scan_code(int scan_code) {
  return scan_code == 3 || (scan_code >= 15 && scan_code <= 25) || (scan_code >= 30 && scan_code <= 38) ||
         (scan_code >= 44 && scan_code <= 50) || (scan_code >= 59 && scan_code <= 68) ||
         (scan_code >= 71 && scan_code <= 73) || scan_code == 75 || scan_code == 77 ||
         (scan_code >= 79 && scan_code <= 140);
}

}  // namespace

Keyboard::Keyboard(host::Streams& streams, host::Terminal* terminal, std::function<void()> before_wait)
    : streams_(streams), terminal_(terminal), before_wait_(std::move(before_wait)) {}

bool Keyboard::from_terminal() const {
  return !streams_.stdin_redirected() && terminal_ != nullptr && terminal_->reads_keys();
}

text::Text Keyboard::poll_key() {
  if (!from_terminal()) {
    const std::optional<PcKey> key = read_stdin_byte();
    if (!key) return {};
    return text::Text(1, static_cast<char>(key->char_code));
  }
  if (std::optional<text::Text> key = next_polled_key()) {
    empty_polls_ = 0;
    return *key;
  }
  before_wait_();
  if (++empty_polls_ >= 2) {
    // A loop of polls blocks here between its calls instead of spinning.
    if (terminal_->wait_for_key(kPollWaitMs) == host::WaitResult::kClosed && hang_up_) hang_up_();
    if (std::optional<text::Text> key = next_polled_key()) {
      empty_polls_ = 0;
      return *key;
    }
  }
  return {};
}

std::optional<text::Text> Keyboard::next_polled_key() {
  while (const std::optional<PcKey> key = next_terminal_key()) {
    if (key->char_code != 0) return text::Text(1, static_cast<char>(key->char_code));
    if (poll_keeps_scan_code(key->scan_code)) return text::Text{'\0', static_cast<char>(key->scan_code)};
  }
  return std::nullopt;
}

bool Keyboard::key_waiting() {
  if (!from_terminal()) return streams_.stdin_byte_ready();
  if (ready_keys_.empty()) {
    if (const std::optional<PcKey> key = next_terminal_key()) ready_keys_.push_back(*key);
  }
  return !ready_keys_.empty();
}

PcKey Keyboard::read_key() {
  before_wait_();
  if (!from_terminal()) return read_stdin_byte().value_or(kEnterKey);
  for (;;) {
    if (const std::optional<PcKey> key = next_terminal_key()) return *key;
    before_wait_();
    if (terminal_->wait_for_key(-1) == host::WaitResult::kClosed) {
      // Nothing can come any more.
      if (hang_up_) hang_up_();
      return next_terminal_key().value_or(kEnterKey);
    }
  }
}

std::optional<PcKey> Keyboard::read_stdin_key() {
  if (!streams_.stdin_redirected()) return std::nullopt;
  if (!streams_.stdin_byte_ready()) before_wait_();
  const int byte = streams_.read_stdin_byte();
  if (byte < 0) return std::nullopt;
  return PcKey{static_cast<std::uint8_t>(byte), 0};
}

void Keyboard::discard_keys() {
  ready_keys_.clear();
  if (from_terminal()) terminal_->discard_keys();
}

std::optional<PcKey> Keyboard::next_terminal_key() {
  if (!ready_keys_.empty()) {
    const PcKey key = ready_keys_.front();
    ready_keys_.pop_front();
    return key;
  }
  return terminal_->take_key();
}

std::optional<PcKey> Keyboard::read_stdin_byte() {
  if (!streams_.stdin_byte_ready()) before_wait_();
  const int byte = streams_.read_stdin_byte();
  if (byte < 0) {
    if (input_end_) input_end_();
    return std::nullopt;
  }
  return PcKey{static_cast<std::uint8_t>(byte), 0};
}

}  // namespace veldrask::console
