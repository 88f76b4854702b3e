#include "host/ansi/ansi_terminal.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace veldrask::host::ansi {

AnsiTerminal::AnsiTerminal(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs,
                           ParameterEngine parameters, std::chrono::milliseconds esc_delay, BellClock bell_clock)
    : device_(device),
      renderer_(device, std::move(capabilities), std::move(glyphs), std::move(parameters), std::move(bell_clock)),
      decoder_(renderer_.capabilities().keys, device.erase_byte()),
      stream_(decoder_, esc_delay) {}

void AnsiTerminal::take_over() { device_.take_over(renderer_.give_back_sequence()); }

void AnsiTerminal::give_back(const Frame& frame) {
  renderer_.present(frame);
  if (device_.reads_keys()) {
    pump();
    drop_rest_of_paste();
  }
  renderer_.give_back(frame);
  device_.give_back();
}

void AnsiTerminal::drop_rest_of_paste() {
  using Clock = KeyStream::Clock;
  const Clock::time_point deadline = Clock::now() + kPasteEndLimit;
  char buffer[4096];
  while (stream_.paste_arriving()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    const int got = device_.read_available(buffer, sizeof buffer);
    if (got < 0) return;
    if (got > 0) {
      stream_.pass_over(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (device_.wait_at_give_back(static_cast<int>(left)) != DeviceWait::kInput) {
      return;
    }
  }
}

void AnsiTerminal::ring_bell() {
  // The keys of one paste ring once, however many pieces it came in.
  if (taken_paste_ != 0) {
    if (taken_paste_ == belled_paste_) return;
    belled_paste_ = taken_paste_;
  }
  renderer_.ring_bell();
}

void AnsiTerminal::redraw_all() { renderer_.invalidate(); }

void AnsiTerminal::pump() {
  char buffer[256];
  for (;;) {
    const int got = device_.read_available(buffer, sizeof buffer);
    if (got <= 0) break;
    stream_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), KeyStream::Clock::now());
  }
}

bool AnsiTerminal::key_ready() {
  // Keys already read whole need no look at the device (a paste is read in
  // large pieces and taken key by key); the device is read when they run
  // out, and before held bytes are judged against the Esc delay, so that
  // the rest of a sequence that has arrived meanwhile still joins it.
  if (!next_) next_ = stream_.take_whole();
  if (!next_) {
    pump();
    next_ = stream_.take(KeyStream::Clock::now());
  }
  return next_.has_value();
}

std::optional<PcKey> AnsiTerminal::take_key() {
  if (!key_ready()) return std::nullopt;
  const PcKey key = *next_;
  next_.reset();
  // The stream takes no key while one is held: the last it took is this.
  taken_paste_ = stream_.paste_of_last_key();
  return key;
}

WaitResult AnsiTerminal::wait_for_key(int timeout_ms) {
  using Clock = KeyStream::Clock;
  const Clock::time_point start = Clock::now();
  for (;;) {
    if (key_ready()) return WaitResult::kKey;
    const Clock::time_point now = Clock::now();
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      if (spent >= timeout_ms) return WaitResult::kTimeout;
      wait = timeout_ms - static_cast<int>(spent);
    }
    // Bytes held for the Esc delay become keys when it has passed.
    const int delay = stream_.milliseconds_to_deadline(now);
    const bool for_delay = delay >= 0 && (wait < 0 || delay < wait);
    if (for_delay) wait = delay;
    switch (device_.wait_for_input(wait)) {
      case DeviceWait::kClosed:
        return key_ready() ? WaitResult::kKey : WaitResult::kClosed;
      case DeviceWait::kTimeout:
        // The whole time has passed.
        if (!for_delay) return key_ready() ? WaitResult::kKey : WaitResult::kTimeout;
        break;
      case DeviceWait::kInput:
      case DeviceWait::kEvent:
        break;
    }
  }
}

void AnsiTerminal::discard_keys() {
  pump();
  stream_.clear();
  next_.reset();
}

}  // namespace veldrask::host::ansi
