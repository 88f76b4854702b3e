// How the program ends: the ordinary end, the fatal error report, the break
// stop, an ending by a signal and the start-up failures, with the exit codes
// a script can rely on.
//
// Every ending but the start-up failure before anything is set up ends by
// throwing ProgramExit, which only run_program catches, or, once the entry
// point has said how the process leaves, by leaving it directly (see
// Termination::leave_by). No catch-all block
// lies between an ending and run_program: the keyboard and the line editor
// end the run through console::RunEndings, which the run's services pass on
// to the Termination's user_break, input_ran_out and hung_up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "error/numbered_error.h"

namespace veldrask::console {
class EndingConsole;
}
namespace veldrask::files {
class Channels;
}
namespace veldrask::host {
class Streams;
}

namespace veldrask::termination {

// How the run ended. Thrown by the last step of every ending, and made only
// there; only run_program catches it. It derives from nothing, so that no
// handler of the program's failures (std::exception) takes it.
class ProgramExit {
 public:
  int code;
  int signal = 0;               // the signal that ended the run, to be raised again by main()
  bool waited_for_key = false;  // the ending waited for a key before it ended

 private:
  friend class Termination;
  ProgramExit(int exit_code, int signal_number, bool waited)
      : code(exit_code), signal(signal_number), waited_for_key(waited) {}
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

// The report of a start-up failure before the console exists: the
// initialization error's text on a row of its own.
std::string startup_failure_report();

// The endings of one run.
class Termination final {
 public:
  Termination(console::EndingConsole& console, files::Channels& channels, host::Streams& streams);
  Termination(const Termination&) = delete;
  Termination& operator=(const Termination&) = delete;

  // The main routine names the call it is about to make; a numbered error
  // raised anywhere inside that call is reported at this site.
  void set_call_site(CallSite site) { site_ = site; }
  // The main routine has waited for the key that ends the run.
  void note_key_wait() { key_waited_ = true; }

  // How the process leaves once a run has ended: the steps the entry point
  // takes after run_program returns, never returning itself. With it given,
  // every ending but one by a signal leaves through it at its end instead of
  // throwing ProgramExit: those endings start from the main routine, from
  // run_program or from a key read, and no frame between them and
  // run_program holds anything that must be undone, so unwinding the stack
  // (a noticeable share of a batch run's time) buys nothing. An ending by a
  // signal still throws, since it can start inside a guarded write whose
  // guard puts the descriptor's flags back.
  void leave_by(std::function<void(const ProgramExit&)> leave) { leave_ = std::move(leave); }

  // The ordinary end: channels closed, the terminal given back, exit code 0
  // (or `code`, for a rejected header).
  [[noreturn]] void end_program(int code = kExitConverted);
  // The report of a numbered error that nobody caught, then the ending.
  [[noreturn]] void fatal_error_report(ErrorNumber number);

  // A terminating signal (SIGTERM, SIGHUP, ...): channels closed and the
  // terminal given back as an ending would, then the process ends by it.
  [[noreturn]] void end_by_signal(int signal_number);
  // A failure below the program's own errors, given by its catalogue key
  // (msg::kUnexpectedInterrupt, a text that carries its own line ends): the
  // "run-time error" line and that text, nothing else, exit code 255.
  [[noreturn]] void base_level_failure(int key);

  // --- The endings from inside a key read (console::RunEndings) ---
  // The break stop: the keys typed so far dropped, "*Break*" at the cursor.
  [[noreturn]] void user_break();
  // Ends as end_program does, but keeps the current error and exit code
  // as they are: the channels closed, then the terminal given back.
  [[noreturn]] void input_ran_out();
  // As the hang-up signal would.
  [[noreturn]] void hung_up();

 private:
  [[noreturn]] void finish();
  void exit_cleanup();
  void write_out(std::string_view bytes);
  void write_line_end();

  console::EndingConsole& console_;
  files::Channels& channels_;
  std::function<void(const ProgramExit&)> leave_;
  host::Streams& streams_;
  CallSite site_{};
  int current_error_ = 0;
  int exit_code_ = 0;
  int signal_ = 0;
  bool key_wait_allowed_ = true;
  bool key_waited_ = false;
};

// Runs `main_flow` and every ending, writing the fatal report for each
// numbered error that reaches it. Returns how the run ended.
ProgramExit run_program(Termination& termination, const std::function<void()>& main_flow);

}  // namespace veldrask::termination
