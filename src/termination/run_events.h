// What the run does with each event from outside: a request to end it ends
// it as that signal would (channels closed, the terminal given back, then by
// the signal), a change of the window's size draws the screen again, and a
// stop gives the terminal back until the program continues.
#pragma once

#include "host/events.h"
#include "host/process.h"

namespace veldrask::console {
class EventConsole;
}

namespace veldrask::termination {

class Termination;

class RunEvents final : public host::EventHandler {
 public:
  RunEvents(Termination& termination, console::EventConsole& console, host::Process& process)
      : termination_(termination), console_(console), process_(process) {}

  void on_event(const host::Event& event) override;

 private:
  Termination& termination_;
  console::EventConsole& console_;
  host::Process& process_;
};

}  // namespace veldrask::termination
