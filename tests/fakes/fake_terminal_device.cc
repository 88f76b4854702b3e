#include "fakes/fake_terminal_device.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace veldrask::host::ansi {

void FakeTerminalDevice::write(std::string_view bytes) {
  written_.append(bytes);
  writes_.emplace_back(bytes);
}

int FakeTerminalDevice::read_available(char* buffer, int capacity) {
  if (available_.empty()) return hung_up_ ? -1 : 0;
  const int count = std::min(capacity, static_cast<int>(available_.size()));
  std::copy_n(available_.begin(), count, buffer);
  available_.erase(0, static_cast<std::size_t>(count));
  return count;
}

DeviceWait FakeTerminalDevice::wait_for_input(int timeout_ms) {
  ++waits_;
  last_timeout_ = timeout_ms;
  if (!events_.empty()) {
    const Event event = events_.front();
    events_.pop_front();
    if (handler_ != nullptr) handler_->on_event(event);
    return DeviceWait::kEvent;
  }
  if (!available_.empty()) return DeviceWait::kInput;
  if (!later_.empty()) {
    deliver_later();
    return DeviceWait::kInput;
  }
  if (hung_up_ || timeout_ms < 0) return DeviceWait::kClosed;
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return DeviceWait::kTimeout;
}

DeviceWait FakeTerminalDevice::wait_at_give_back(int timeout_ms) {
  ++waits_;
  last_timeout_ = timeout_ms;
  if (!available_.empty()) return DeviceWait::kInput;
  if (!later_.empty()) {
    deliver_later();
    return DeviceWait::kInput;
  }
  if (hung_up_ || timeout_ms < 0) return DeviceWait::kClosed;
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return DeviceWait::kTimeout;
}

void FakeTerminalDevice::deliver_later() {
  std::this_thread::sleep_for(later_.front().delay);
  available_ += later_.front().bytes;
  later_.pop_front();
}

void FakeTerminalDevice::give_back() {
  // Only what had arrived: chunks still to come arrive after the give-back.
  if (raw_) {
    input_dropped_ += available_;
    available_.clear();
  }
  raw_ = false;
}

void FakeTerminalDevice::take_over(std::string_view give_back_bytes) {
  raw_ = reads_keys_;
  ++take_overs_;
  give_back_bytes_ = std::string(give_back_bytes);
}

}  // namespace veldrask::host::ansi
