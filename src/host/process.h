// The running process: where the host's waits send the events they meet,
// job control, and the way out.
#pragma once

#include "host/events.h"

namespace veldrask::host {

class Process {
 public:
  virtual ~Process() = default;

  // Every host wait hands the events it meets to `handler` (null: they wait
  // until there is one).
  virtual void set_event_handler(EventHandler* handler) = 0;
  // Stops the process as job control asks and returns once it continues;
  // returns at once where there is no job control.
  virtual void stop() = 0;
  // Ends the process: by `signal` when it is not 0 (the exit status a shell
  // shows is then 128 + signal), else with `code`.
  [[noreturn]] virtual void exit(int code, int signal) = 0;
  // The ending to come has waited for a key of its own: the user has seen
  // its last screen. A host whose window would close with the process (a
  // console of the program's own on Windows) keeps it open until a key at
  // every other ending; after this call it does not. Nothing by default.
  virtual void ending_had_key_wait() {}
};

}  // namespace veldrask::host
