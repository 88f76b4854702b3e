// A terminal device for tests: every byte written is recorded, key bytes and
// window sizes are scripted, the modes are only flags.
//
// Input comes in two kinds: bytes that are there at once (add_input), and
// chunks that arrive one by one, each when a wait for input is made
// (add_later), after a delay of its own where one is given — the way bytes
// trickle in from a real terminal. The delay passes on the device's clock
// (now()), which runs with the real one and moves on by each delay at once,
// without a sleep: a scripted terminal's bells go by it, the Esc delay by
// the real time. Between chunks, a silence (add_silence) lets one timed
// wait pass with nothing arriving: that wait sleeps its whole timeout (so
// an Esc delay really passes) and reports kTimeout. A scripted event is
// handed to the event handler by the next wait, and after a hang-up
// a wait reports kClosed. A wait that the script cannot end (nothing left to
// arrive, or a silence before a wait without a timeout) ends the test at
// once (fakes/fail_fast.h).
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "host/ansi/terminal_device.h"
#include "host/events.h"

namespace veldrask::host::ansi {

class FakeTerminalDevice final : public TerminalDevice {
 public:
  explicit FakeTerminalDevice(std::string type_name = "xterm-256color", TerminalSize size = {25, 80},
                              std::string codeset = "UTF-8")
      : type_name_(std::move(type_name)), codeset_(std::move(codeset)), size_(size) {}

  // --- Scripting ---
  void add_input(std::string bytes) { available_ += bytes; }
  void add_later(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    later_.push_back(Later{std::move(bytes), delay, false});
  }
  void add_silence() { later_.push_back(Later{std::string(), std::chrono::milliseconds(0), true}); }
  void add_event(Event event) { events_.push_back(event); }
  void set_event_handler(EventHandler* handler) { handler_ = handler; }
  void set_size(TerminalSize size) { size_ = size; }
  void set_reads_keys(bool reads) { reads_keys_ = reads; }
  void set_erase_byte(std::uint8_t erase) { erase_ = erase; }
  void hang_up() { hung_up_ = true; }
  // Moves the device's clock on by `time`, as if that much had passed.
  void let_time_pass(std::chrono::milliseconds time) { time_passed_ += time; }
  // The device's clock: the real time, plus the time let pass.
  std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now() + time_passed_; }

  // --- Inspection ---
  const std::string& written() const { return written_; }
  const std::vector<std::string>& writes() const { return writes_; }
  void clear_written() {
    written_.clear();
    writes_.clear();
  }
  bool raw() const { return raw_; }
  int take_overs() const { return take_overs_; }
  int waits() const { return waits_; }
  // The timeout of the last wait for input (-1: none).
  int last_timeout() const { return last_timeout_; }
  const std::string& give_back_bytes() const { return give_back_bytes_; }
  std::size_t input_left() const { return available_.size() + later_.size(); }

  // --- TerminalDevice ---
  std::string type_name() const override { return type_name_; }
  std::string codeset() const override { return codeset_; }
  void write(std::string_view bytes) override;
  TerminalSize size() override { return size_; }
  bool reads_keys() const override { return reads_keys_; }
  int read_available(char* buffer, int capacity) override;
  DeviceWait wait_for_input(int timeout_ms) override;
  // As wait_for_input, handing on no event.
  DeviceWait wait_at_give_back(int timeout_ms) override;
  void take_over(std::string_view give_back_bytes) override;
  // The modes back, and what had arrived and was not read dropped.
  void give_back() override;
  std::uint8_t erase_byte() const override { return erase_; }

 private:
  std::string type_name_;
  std::string codeset_;
  TerminalSize size_;
  bool reads_keys_ = true;
  std::uint8_t erase_ = 127;
  struct Later {
    std::string bytes;
    std::chrono::milliseconds delay;
    bool silence;  // nothing arrives for one timed wait
  };
  // A wait for input once nothing has arrived yet: the next chunk, its
  // delay passed, a silence, a hang-up, or the end of the test.
  DeviceWait wait_for_script(const char* wait, int timeout_ms);

  std::string available_;
  std::deque<Later> later_;
  std::deque<Event> events_;
  EventHandler* handler_ = nullptr;
  bool hung_up_ = false;
  std::string written_;
  std::vector<std::string> writes_;
  bool raw_ = false;
  int take_overs_ = 0;
  int waits_ = 0;
  int last_timeout_ = 0;
  std::string give_back_bytes_;
  std::chrono::milliseconds time_passed_{0};  // the chunks' delays and the time let pass
};

}  // namespace veldrask::host::ansi
