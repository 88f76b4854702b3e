// How the program ends: the ordinary end, the fatal error report, the break
// stop and the start-up failures, with the exit codes a script can rely on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace veldrask::console {
class Console;
}
namespace veldrask::files {
class Channels;
}
namespace veldrask::host {
class Streams;
}

namespace veldrask::termination {

// Thrown by the last step of every ending; only run_program catches it.
struct ProgramExit {
  int code;
};

// Exit codes of the endings.
inline constexpr int kExitConverted = 0;
inline constexpr int kExitRejected = 1;
inline constexpr int kExitBreak = 130;
inline constexpr int kExitStartupFailure = 255;

// A call site of the main routine, shown in the fatal report as "SSSS:OOOO".
struct CallSite {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

class Termination {
 public:
  Termination(console::Console& console, files::Channels& channels, host::Streams& streams);

  // The main routine names the call it is about to make; a numbered error
  // raised anywhere inside that call is reported at this site.
  void set_call_site(CallSite site) { site_ = site; }
  CallSite call_site() const { return site_; }

  // The ordinary end: channels closed, the terminal put back, exit code 0
  // (or `code`, for a rejected header).
  [[noreturn]] void end_program(int code = kExitConverted);
  // Ctrl-C or Ctrl-Break in the line editor.
  [[noreturn]] void break_stop();
  // The report of a numbered error that nobody caught, then the ending.
  [[noreturn]] void fatal_error_report(int number);
  // Ends as end_program does from its step 2 (closing the channels) with the
  // current error kept, after a redirected standard input ran out in a poll.
  [[noreturn]] void end_after_input_ran_out();

  // The ending again, after an error raised while it closed the channels.
  [[noreturn]] void continue_ending();

  int current_error() const { return current_error_; }

 private:
  [[noreturn]] void finish(int exit_code);
  void exit_cleanup();
  void write_out(std::string_view bytes);

  console::Console& console_;
  files::Channels& channels_;
  host::Streams& streams_;
  CallSite site_{};
  int current_error_ = 0;
  int exit_code_ = 0;
  bool ending_ = false;
};

// The text of a catalogue key (0x10nn for numbered errors, 0x80nn fixed texts,
// ...); "Unprintable error" for a numbered error without a text.
std::string_view message_text(int current_error);

// Runs `main_flow` and every ending, writing the fatal report for each
// numbered error that reaches it. Returns the exit code.
int run_program(Termination& termination, const std::function<void()>& main_flow);

}  // namespace veldrask::termination
