// The main line of the program: title bar, prompt, conversion, report, key.
#pragma once

#include <string_view>

#include "console/console.h"
#include "files/files.h"
#include "termination/termination.h"
#include "text/text.h"

namespace veldrask {

inline constexpr std::string_view kTitleText = "VELDRASK";
inline constexpr std::string_view kPrompt = " JASC palette filename (without extention)";

// The services of one run over the host's streams, files and terminal. The
// termination also ends the run from inside the keyboard: a redirected input
// that runs out during a key poll ends it as the ordinary end does, a
// terminal that hangs up as the hang-up signal would, never as a success.
struct RunServices {
  RunServices(host::Streams& streams, host::FileSystem& fs, host::Terminal* terminal)
      : channels(fs), console(streams, terminal), termination(console, channels, streams) {}
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  text::StringSpace space;
  files::Channels channels;
  console::Console console;
  termination::Termination termination;
};

// The column at which a title of `length` characters is centred on column 40.
int title_column(int length);

// Runs the dialogue; never returns (every way out is an ending).
[[noreturn]] void main_flow(RunServices& services);

}  // namespace veldrask
