// An escape-sequence terminal over a scripted device: what is drawn arrives
// at `device` as bytes, and keys are scripted there as the bytes a terminal
// of that type sends. The bells go by the device's clock, so that a test
// moves time on between them (device.let_time_pass, a chunk's delay)
// instead of sleeping.
#pragma once

#include <string>

#include "fakes/fake_terminal_device.h"
#include "host/ansi/ansi_terminal.h"
#include "host/ansi/glyphs.h"
#include "host/posix/terminfo.h"

namespace veldrask::testing {

struct ScriptedTerminal {
  explicit ScriptedTerminal(const std::string& type = "xterm-256color", host::TerminalSize size = {25, 80},
                            const std::string& codeset = "UTF-8")
      : device(type, size, codeset),
        terminal(device, host::posix::load_capabilities(type), host::ansi::build_glyph_table(codeset),
                 host::posix::terminfo_parameters, host::ansi::kDefaultEscDelay, [&d = device] { return d.now(); }) {}

  host::ansi::FakeTerminalDevice device;
  host::ansi::AnsiTerminal terminal;
};

}  // namespace veldrask::testing
