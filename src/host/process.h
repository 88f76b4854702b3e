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
};

}  // namespace veldrask::host
