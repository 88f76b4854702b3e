// A process for tests: it records the handler it is given and the stops asked
// of it; ending it throws instead of ending the test.
#pragma once

#include "host/process.h"

namespace veldrask::host {

class FakeProcess final : public Process {
 public:
  // What exit() throws.
  struct Exited {
    int code;
    int signal;
  };

  void set_event_handler(EventHandler* handler) override { handler_ = handler; }
  void stop() override { ++stops_; }
  [[noreturn]] void exit(int code, int signal) override { throw Exited{code, signal}; }

  EventHandler* handler() const { return handler_; }
  int stops() const { return stops_; }

 private:
  EventHandler* handler_ = nullptr;
  int stops_ = 0;
};

}  // namespace veldrask::host
