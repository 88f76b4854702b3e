// A terminal of the VT100 line as the console's Terminal: frames drawn with
// the escape sequences of its type (Renderer), keys decoded from the bytes
// it sends (KeyDecoder, KeyStream, which owns the Esc delay). The bytes go
// through a TerminalDevice, so all of it runs against a scripted device in
// the tests.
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

class AnsiTerminal final : public Terminal {
 public:
  // The device must outlive the terminal. `parameters` applies the
  // capabilities' parameterised strings. A lone Esc is a key once
  // `esc_delay` has passed without another byte.
  AnsiTerminal(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs, ParameterEngine parameters,
               std::chrono::milliseconds esc_delay = kDefaultEscDelay);
  AnsiTerminal(const AnsiTerminal&) = delete;
  AnsiTerminal& operator=(const AnsiTerminal&) = delete;

  void take_over() override;
  void give_back(const Frame& frame) override;
  void present(const Frame& frame) override { renderer_.present(frame); }
  void ring_bell() override { renderer_.ring_bell(); }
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

  TerminalDevice& device_;
  Renderer renderer_;
  KeyDecoder decoder_;
  KeyStream stream_;
  std::optional<PcKey> next_;
};

}  // namespace veldrask::host::ansi
