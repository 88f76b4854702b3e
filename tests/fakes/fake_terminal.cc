#include "host/fake_terminal.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace veldrask::host {

void FakeTerminal::write(std::string_view bytes) {
  written_.append(bytes);
  writes_.emplace_back(bytes);
}

int FakeTerminal::read_available(char* buffer, int capacity) {
  if (available_.empty()) return hung_up_ ? -1 : 0;
  const int count = std::min(capacity, static_cast<int>(available_.size()));
  std::copy_n(available_.begin(), count, buffer);
  available_.erase(0, static_cast<std::size_t>(count));
  return count;
}

WaitResult FakeTerminal::wait_for_input(int timeout_ms) {
  ++waits_;
  if (signals_ > 0) {
    --signals_;
    return WaitResult::kSignal;
  }
  if (!available_.empty()) return WaitResult::kInput;
  if (!later_.empty()) {
    available_ += later_.front();
    later_.pop_front();
    return WaitResult::kInput;
  }
  if (hung_up_ || timeout_ms < 0) return WaitResult::kClosed;
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return WaitResult::kTimeout;
}

void FakeTerminal::take_over() {
  raw_ = reads_keys_;
  ++take_overs_;
}

}  // namespace veldrask::host
