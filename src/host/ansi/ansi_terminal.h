// A terminal of the VT100 line as the console's Terminal: frames drawn with
// the escape sequences of its type (Renderer), keys decoded from the bytes
// it sends (KeyDecoder, KeyStream, which owns the Esc delay). The bytes go
// through a TerminalDevice, so all of it runs against a scripted device in
// the tests.
//
// Pastes: the renderer turns bracketed paste on with the program's modes.
// A paste's bytes are keys like any others, its marks swallowed; the keys
// of one paste ring the bell once at most. A paste still arriving when the
// terminal is given back is read to its end mark and dropped, for
// kPasteEndLimit at most, and what was typed and not read is dropped with
// the modes put back: with the terminal given back, it would reach the
// shell (the tail of a pasted text run as commands). Keys that had arrived
// before stay for a later take-over (after a stop).
#pragma once

#include <chrono>
#include <optional>

#include "host/ansi/capabilities.h"
#include "host/ansi/glyphs.h"
#include "host/ansi/keys.h"
#include "host/ansi/renderer.h"
#include "host/ansi/terminal_device.h"
#include "host/terminal.h"

namespace veldrask::host::ansi {

// How long the rest of a paste is waited for when the terminal is given back.
inline constexpr std::chrono::milliseconds kPasteEndLimit{2000};

class AnsiTerminal final : public Terminal {
 public:
  // The device must outlive the terminal. `parameters` applies the
  // capabilities' parameterised strings. A lone Esc is a key once
  // `esc_delay` has passed without another byte. `bell_clock` tells the
  // renderer when each bell sounds.
  AnsiTerminal(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs, ParameterEngine parameters,
               std::chrono::milliseconds esc_delay = kDefaultEscDelay,
               BellClock bell_clock = std::chrono::steady_clock::now);
  AnsiTerminal(const AnsiTerminal&) = delete;
  AnsiTerminal& operator=(const AnsiTerminal&) = delete;

  void take_over() override;
  void give_back(const Frame& frame) override;
  void present(const Frame& frame) override { renderer_.present(frame); }
  void ring_bell() override;
  void redraw_all() override;
  TerminalSize size() override { return device_.size(); }

  bool reads_keys() const override { return device_.reads_keys(); }
  bool key_waiting() override { return key_ready(); }
  std::optional<PcKey> take_key() override;
  WaitResult wait_for_key(int timeout_ms) override;
  void discard_keys() override;

 private:
  // Everything the device has, into the key stream.
  void pump();
  // True when a whole key is there (it is held in next_ until taken).
  bool key_ready();
  // Reads a paste that is still arriving to its end, dropping its bytes.
  void drop_rest_of_paste();

  TerminalDevice& device_;
  Renderer renderer_;
  KeyDecoder decoder_;
  KeyStream stream_;
  std::optional<PcKey> next_;
  int taken_paste_ = 0;   // the paste the key taken last came from (0: none)
  int belled_paste_ = 0;  // the last paste that rang the bell
};

}  // namespace veldrask::host::ansi
