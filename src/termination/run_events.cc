#include "termination/run_events.h"

#include "console/clients.h"
#include "termination/termination.h"

namespace veldrask::termination {

void RunEvents::on_event(const host::Event& event) {
  switch (event.kind) {
    case host::EventKind::kEndRun:
      termination_.end_by_signal(event.signal);
    case host::EventKind::kResized:
      console_.handle_resize();
      return;
    case host::EventKind::kStop:
      // Stopped with the terminal as the user had it; the continue takes it
      // over again.
      console_.give_back();
      process_.stop();
      return;
    case host::EventKind::kResumed:
      console_.take_over();
      return;
  }
}

}  // namespace veldrask::termination
