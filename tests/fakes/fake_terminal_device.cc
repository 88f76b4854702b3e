/*
 * Plays a scripted terminal. Writes are logged, and reads drain only the bytes that have already
 * arrived. Waits move the script on: both kinds end in wait_for_script, which turns the next chunk
 * into readable bytes, so a reader alternates waiting and reading.
 */
#include "fakes/fake_terminal_device.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "fakes/fail_fast.h"

namespace veldrask::host::ansi {

void FakeTerminalDevice::write(std::string_view bytes) {
  written_.append(bytes);
  writes_.emplace_back(bytes);
}

int FakeTerminalDevice::read_available(char* buffer, int capacity) {
  // A hang-up shows only once the arrived bytes are used up, so input from before it is still
  // read.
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
    // Popped before the handler runs, so a wait made inside on_event cannot meet the same event
    // again.
    events_.pop_front();
    if (handler_ != nullptr) handler_->on_event(event);
    return DeviceWait::kEvent;
  }
  return wait_for_script("a wait for input", timeout_ms);
}

DeviceWait FakeTerminalDevice::wait_at_give_back(int timeout_ms) {
  ++waits_;
  last_timeout_ = timeout_ms;
  return wait_for_script("a wait for the rest of a paste at the give-back", timeout_ms);
}

DeviceWait FakeTerminalDevice::wait_for_script(const char* wait, int timeout_ms) {
  if (!available_.empty()) return DeviceWait::kInput;
  if (!later_.empty() && !later_.front().silence) {
    let_time_pass(later_.front().delay);
    available_ += later_.front().bytes;
    later_.pop_front();
    return DeviceWait::kInput;
  }
  // Checked after the chunks but before a silence: chunks up to the next silence still arrive,
  // then every wait reports kClosed.
  if (hung_up_) return DeviceWait::kClosed;
  const std::string asked =
      std::string(wait) + (timeout_ms < 0 ? " without a timeout" : " of " + std::to_string(timeout_ms) + " ms");
  if (later_.empty()) {
    script_ran_out("FakeTerminalDevice", asked +
                                             " with nothing scripted: script the bytes that end it, a silence for it "
                                             "to time out in, or a hang-up");
  }
  if (timeout_ms < 0) script_ran_out("FakeTerminalDevice", asked + " meets a silence: it would never end");
  // Reached only with a silence in front; script_ran_out must not return, or this could pop an
  // empty queue.
  later_.pop_front();
  std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return DeviceWait::kTimeout;
}

void FakeTerminalDevice::give_back() {
  // Only what had arrived: chunks still to come arrive after the give-back.
  if (raw_) available_.clear();
  raw_ = false;
}

void FakeTerminalDevice::take_over(std::string_view give_back_bytes) {
  // Without key reading raw_ stays false, and give_back then keeps the unread input.
  raw_ = reads_keys_;
  ++take_overs_;
  give_back_bytes_ = std::string(give_back_bytes);
}

}  // namespace veldrask::host::ansi
