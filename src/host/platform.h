// The host the program runs on, set up for one run: the services the layers
// above reach it through.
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

// Whose conventions a platform's users type commands by: a POSIX shell's, or
// those of cmd and PowerShell on Windows (where "/?" asks for help and a
// text written to a file ends its lines with CR LF).
enum class ShellConventions { kPosix, kWindows };

// The platform's own conventions. Each platform defines it in its own
// folder; it sets nothing up, so main() may ask before start_platform().
ShellConventions shell_conventions();

// Sets the host up for the run: the standard streams, the file system, the
// process with its handlers that turn signals or console notifications into
// events, and the terminal: standard output when it is one, else, when
// standard input is one, the terminal or console that input belongs to (so
// that a redirected standard output still leaves the dialogue on screen).
// Each platform defines it in its own folder. Null when the process's
// event handling cannot be set up (no descriptor left for the signal pipe,
// the console's control handler refused); the POSIX host has then already
// opened any missing standard descriptor on the null device.
std::unique_ptr<Platform> start_platform();

}  // namespace veldrask::host
