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
// The console is made with those endings, and the termination with the
// console: so the services are the console's endings themselves, each
// passed on to the termination.
struct RunServices final : private console::RunEndings {
  RunServices(host::Streams& streams, host::FileSystem& fs, host::Terminal* terminal)
      : channels(fs), console(streams, terminal, *this), termination(console, channels, streams) {}
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  text::StringSpace space;
  files::Channels channels;
  console::Console console;
  termination::Termination termination;

 private:
  void user_break() override { termination.user_break(); }
  void input_ran_out() override { termination.input_ran_out(); }
  void hung_up() override { termination.hung_up(); }
};

// The column at which a title of `length` characters is centred on column 40.
int title_column(int length);

// Row 1: a yellow-on-red bar of eight texts of ten blanks, the title centred
// on it; then a blank row in light grey on black. Each call's place is named
// to `sites` first, when given (the main routine's, for the fatal report).
void draw_title_bar(console::Console& console, termination::Termination* sites = nullptr);

// Runs the dialogue; never returns (every way out is an ending).
[[noreturn]] void main_flow(RunServices& services);

}  // namespace veldrask
