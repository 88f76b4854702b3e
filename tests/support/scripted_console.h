// A console drawn on an escape-sequence terminal over a scripted device, of
// the given type and size: what the console sends arrives at `device()` as
// bytes, keys are scripted there as the bytes a terminal of that type sends.
#pragma once

#include <string>

#include "console/console.h"
#include "fakes/fake_streams.h"
#include "support/counted_endings.h"
#include "support/scripted_terminal.h"

namespace veldrask::testing {

struct ScriptedConsole {
  explicit ScriptedConsole(const std::string& type = "xterm-256color", host::TerminalSize size = {25, 80},
                           bool stdout_redirected = false)
      : streams(false, stdout_redirected), scripted(type, size), console(streams, &scripted.terminal, endings) {}

  // What the next present sends.
  std::string present() {
    device().clear_written();
    console.present();
    return device().written();
  }
  host::ansi::FakeTerminalDevice& device() { return scripted.device; }
  // The cursor shown with a shape, as the line editor does while it waits.
  void show_cursor(int first_line, int last_line) { console.show_cursor(console::CursorShape{first_line, last_line}); }

  host::FakeStreams streams;
  ScriptedTerminal scripted;
  CountedEndings endings;
  console::Console console;
};

}  // namespace veldrask::testing
