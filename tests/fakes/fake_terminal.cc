/*
 * Keeps the last frame it was given and plays scripted keys back in the order they were added.
 * Waiting never sleeps, and leaves the key queued for take_key.
 */
#include "fakes/fake_terminal.h"

namespace veldrask::host {

void FakeTerminal::take_over() {
  ++take_overs_;
  taken_over_ = true;
}

void FakeTerminal::give_back(const Frame& frame) {
  // Kept as the shown frame, but not counted in presents_.
  shown_ = frame;
  ++give_backs_;
  taken_over_ = false;
}

void FakeTerminal::present(const Frame& frame) {
  shown_ = frame;
  ++presents_;
}

std::optional<PcKey> FakeTerminal::take_key() {
  if (keys_.empty()) return std::nullopt;
  const PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

WaitResult FakeTerminal::wait_for_key(int timeout_ms) {
  if (!keys_.empty()) return WaitResult::kKey;
  return timeout_ms < 0 ? WaitResult::kClosed : WaitResult::kTimeout;
}

}  // namespace veldrask::host
