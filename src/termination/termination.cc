#include "termination/termination.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <thread>

#include "console/clients.h"
#include "error/messages.h"
#include "error/numbered_error.h"
#include "files/files.h"
#include "host/events.h"
#include "host/streams.h"

namespace veldrask::termination {

namespace {

constexpr std::string_view kModuleName = "JASC    ";

std::string address_text(CallSite site) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", site.segment, site.offset);
  return buffer;
}

}  // namespace

std::string startup_failure_report() { return "\r\n" + std::string(message_text(msg::kInitializationError)) + "\r\n"; }

Termination::Termination(console::EndingConsole& console, files::Channels& channels, host::Streams& streams)
    : console_(console), channels_(channels), streams_(streams) {}

void Termination::write_out(std::string_view bytes) { console_.write_report(bytes); }

void Termination::write_line_end() { write_out("\r\n"); }

void Termination::end_program(int code) {
  current_error_ = 0;
  exit_code_ = code;
  finish();
}

void Termination::input_ran_out() { finish(); }

void Termination::hung_up() { end_by_signal(host::kHangUpSignal); }

void Termination::fatal_error_report(ErrorNumber number) {
  current_error_ = number;
  exit_code_ = number;
  write_line_end();
  write_out(message_text(number));
  write_out(message_text(msg::kIn));
  write_out(message_text(msg::kModule));
  write_out(kModuleName);
  write_out(message_text(msg::kAtAddress));
  write_out(address_text(site_));
  write_line_end();
  finish();
}

void Termination::user_break() {
  console_.discard_keys();
  current_error_ = msg::kBreak;
  exit_code_ = kExitBreak;
  write_out(message_text(msg::kBreak));
  finish();
}

void Termination::end_by_signal(int signal_number) {
  signal_ = signal_number;
  exit_code_ = 128 + signal_number;
  // Nobody is there to answer a key wait.
  key_wait_allowed_ = false;
  // What the shell says of the signal ("Terminated") starts a row of its own.
  console_.give_back_below_picture();
  finish();
}

void Termination::base_level_failure(int key) {
  exit_code_ = kExitStartupFailure;
  write_out(message_text(msg::kRunTimeError));
  write_out(message_text(key));
  console_.give_back();
  throw ProgramExit{exit_code_, signal_, key_waited_};
}

void Termination::finish() {
  // A numbered error raised here (a failing final flush) leaves the failing
  // channel closed; its report comes back through run_program, and the
  // ending, run again, completes.
  channels_.close_all_channels();
  exit_cleanup();
  const ProgramExit exit{exit_code_, signal_, key_waited_};
  if (leave_ && signal_ == 0) leave_(exit);
  throw exit;
}

void Termination::exit_cleanup() {
  if (current_error_ != 0 && key_wait_allowed_ && !streams_.stdin_redirected() && !streams_.stdout_redirected()) {
    key_wait_allowed_ = false;
    write_line_end();
    write_out(message_text(msg::kHitAnyKey));
    console_.present();
    // A short pause, then every key typed before it is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    console_.discard_keys();
    console_.wait_for_key();
    key_waited_ = true;
    write_line_end();
  }
  console_.present();
  console_.give_back();
}

ProgramExit run_program(Termination& termination, const std::function<void()>& main_flow) {
  ErrorNumber pending_error = err::kNone;
  for (;;) {
    try {
      if (pending_error == err::kNone) {
        main_flow();
      } else {
        termination.fatal_error_report(pending_error);
      }
      // main_flow never returns; if it does, that is the ordinary end.
      termination.end_program();
    } catch (const NumberedError& error) {
      pending_error = error.number();
    } catch (const ProgramExit& exit) {
      return exit;
    } catch (const std::bad_alloc&) {
      // The heap ran out: the program's own error for it.
      pending_error = err::kOutOfMemory;
    } catch (const std::exception&) {
      // A failure no part of the program expects: ended like a base-level
      // failure, with the terminal given back, rather than left raw.
      try {
        termination.base_level_failure(msg::kUnexpectedInterrupt);
      } catch (const ProgramExit& exit) {
        return exit;
      }
    }
  }
}

}  // namespace veldrask::termination
