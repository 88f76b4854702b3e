// A terminal for tests at the level the console sees it: the frames it was
// given, scripted PC keys, and counts of what was asked of it. For the bytes
// a real terminal would get, use AnsiTerminal over a FakeTerminalDevice.
#pragma once

#include <deque>
#include <optional>

#include "host/terminal.h"

namespace veldrask::host {

class FakeTerminal final : public Terminal {
 public:
  // --- Scripting ---
  void add_key(PcKey key) { keys_.push_back(key); }
  void set_reads_keys(bool reads) { reads_keys_ = reads; }

  // --- Inspection ---
  // The frame of the last present (or give_back).
  const Frame& shown() const { return shown_; }
  int presents() const { return presents_; }
  int bells() const { return bells_; }
  int take_overs() const { return take_overs_; }
  int give_backs() const { return give_backs_; }
  int redraws() const { return redraws_; }
  bool taken_over() const { return taken_over_; }

  // --- Terminal ---
  void take_over() override;
  void give_back(const Frame& frame) override;
  void present(const Frame& frame) override;
  void ring_bell() override { ++bells_; }
  void redraw_all() override { ++redraws_; }
  TerminalSize size() override { return {25, 80}; }
  bool reads_keys() const override { return reads_keys_; }
  bool key_waiting() override { return !keys_.empty(); }
  std::optional<PcKey> take_key() override;
  // Keys left: kKey. None: kTimeout for a timed wait, kClosed for one
  // without a limit (no wait ever blocks a test).
  WaitResult wait_for_key(int timeout_ms) override;
  void discard_keys() override { keys_.clear(); }

 private:
  std::deque<PcKey> keys_;
  bool reads_keys_ = true;
  Frame shown_{};
  int presents_ = 0;
  int bells_ = 0;
  int take_overs_ = 0;
  int give_backs_ = 0;
  int redraws_ = 0;
  bool taken_over_ = false;
};

}  // namespace veldrask::host
