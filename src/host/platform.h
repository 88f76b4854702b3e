// The host the program runs on, set up for one run.
#pragma once

#include <memory>

#include "host/file_system.h"
#include "host/process.h"
#include "host/streams.h"
#include "host/terminal.h"

namespace veldrask::host {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Streams& streams() = 0;
  virtual FileSystem& file_system() = 0;
  // The terminal the screen is drawn on; null when there is none (the screen
  // is then kept in memory only).
  virtual Terminal* terminal() = 0;
  virtual Process& process() = 0;
};

// Sets the host up: standard streams, the file system, the terminal (standard
// output when it is one, else the controlling terminal when standard input
// is one), and the handlers that turn signals or console notifications into
// events. Null when that fails (no descriptors or handles left); nothing has
// been changed then.
std::unique_ptr<Platform> start_platform();

}  // namespace veldrask::host
