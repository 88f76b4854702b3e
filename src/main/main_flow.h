// The main line of the program: title bar, prompt, conversion, report, key.
#pragma once

#include <string_view>

#include "console/console.h"
#include "files/files.h"
#include "host/events.h"
#include "termination/termination.h"
#include "text/text.h"

namespace veldrask {

inline constexpr std::string_view kTitleText = "VELDRASK";
inline constexpr std::string_view kPrompt = " JASC palette filename (without extention)";

// Every service of one run, wired together.
struct Runtime {
  // A redirected input that runs out during a key poll ends the run as the
  // ordinary end does; a terminal that hangs up ends it as the hang-up
  // signal would, never as a success.
  Runtime(host::Streams& streams, host::FileSystem& fs, host::Terminal* terminal)
      : channels(fs), console(streams, terminal), termination(console, channels, streams) {
    console.keyboard().set_input_end_handler([this] { termination.end_after_input_ran_out(); });
    console.keyboard().set_hang_up_handler([this] { termination.end_by_signal(host::kHangUpSignal); });
  }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  text::StringSpace space;
  files::Channels channels;
  console::Console console;
  termination::Termination termination;
};

// The column at which a title of `length` characters is centred on column 40.
int title_column(int length);

// Runs the dialogue; never returns (every way out is an ending).
[[noreturn]] void main_flow(Runtime& runtime);

}  // namespace veldrask
