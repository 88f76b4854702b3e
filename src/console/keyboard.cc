#include "console/keyboard.h"

#include <stdexcept>

namespace veldrask::console {

namespace {

constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

// An ending throws and never comes back; one that did would be a fault of
// the program, thrown on as one (the run then ends as at any failure it
// does not expect).
constexpr const char* kEndingCameBack = "an ending of the run came back";

// A poll hands on the extended keys of the keyboard services, and drops
// every other.
bool poll_keeps(std::uint8_t scan_code) { return host::extended_class(scan_code) != host::ExtendedClass::kNone; }

}  // namespace

Keyboard::Keyboard(host::Streams& streams, host::Terminal* terminal, RunEndings& endings,
                   std::function<void()> before_wait)
    : streams_(streams), terminal_(terminal), endings_(endings), before_wait_(std::move(before_wait)) {}

bool Keyboard::from_terminal() const {
  return !streams_.stdin_redirected() && terminal_ != nullptr && terminal_->reads_keys();
}

text::Text Keyboard::poll_key() {
  if (!from_terminal()) {
    const std::optional<PcKey> key = read_stdin_byte();
    if (!key) end_by_input_end();
    return text::Text(1, static_cast<char>(key->char_code));
  }
  if (std::optional<text::Text> key = next_polled_key()) {
    empty_polls_ = 0;
    return *key;
  }
  before_wait_();
  if (++empty_polls_ >= 2) {
    // A loop of polls blocks here between its calls instead of spinning or
    // waking by the clock: until a key comes (what a signal or a change of
    // size does is done from inside the wait).
    if (terminal_->wait_for_key(-1) == host::WaitResult::kClosed) end_by_hang_up();
    if (std::optional<text::Text> key = next_polled_key()) {
      empty_polls_ = 0;
      return *key;
    }
  }
  return {};
}

std::optional<text::Text> Keyboard::next_polled_key() {
  while (const std::optional<PcKey> key = terminal_->take_key()) {
    if (key->char_code != 0) return text::Text(1, static_cast<char>(key->char_code));
    if (poll_keeps(key->scan_code)) return text::Text{'\0', static_cast<char>(key->scan_code)};
  }
  return std::nullopt;
}

bool Keyboard::key_waiting() { return from_terminal() ? terminal_->key_waiting() : streams_.stdin_byte_ready(); }

PcKey Keyboard::read_key() {
  // The screen is brought up to date only before a wait: keys typed ahead
  // (a paste) are read without drawing in between.
  if (!from_terminal()) {
    const std::optional<PcKey> key = read_stdin_byte();
    if (!key) end_by_input_end();
    return *key;
  }
  for (;;) {
    if (const std::optional<PcKey> key = terminal_->take_key()) return *key;
    before_wait_();
    // Nothing can come any more once the terminal is closed.
    if (terminal_->wait_for_key(-1) == host::WaitResult::kClosed) end_by_hang_up();
  }
}

std::optional<PcKey> Keyboard::next_key() {
  if (!streams_.stdin_redirected()) return read_key();
  std::optional<PcKey> key = read_stdin_byte();
  // Until the input has shown a carriage return, its line ends are line
  // feeds alone (echo NAME | veldrask): each accepts its line as Enter.
  if (key && key->char_code == kLineFeed && !return_read_) key->char_code = kReturn;
  return key;
}

void Keyboard::user_break() { endings_.user_break(); }

void Keyboard::discard_keys() {
  if (from_terminal()) terminal_->discard_keys();
}

std::optional<PcKey> Keyboard::read_stdin_byte() {
  if (!streams_.stdin_byte_ready()) before_wait_();
  const int byte = streams_.read_stdin_byte();
  if (byte < 0) return std::nullopt;
  if (byte == kReturn) return_read_ = true;
  return PcKey{static_cast<std::uint8_t>(byte), 0};
}

void Keyboard::end_by_input_end() {
  endings_.input_ran_out();
  throw std::logic_error(kEndingCameBack);
}

void Keyboard::end_by_hang_up() {
  endings_.hung_up();
  throw std::logic_error(kEndingCameBack);
}

}  // namespace veldrask::console
