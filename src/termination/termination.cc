#include "termination/termination.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <thread>

#include "console/console.h"
#include "files/files.h"
#include "host/streams.h"
#include "termination/error.h"

namespace veldrask::termination {

namespace {

struct CatalogueEntry {
  int key;
  std::string_view text;
};

// The message catalogue. A key's high byte is its class: 10h numbered
// run-time errors, 80h fixed texts of the services and of the report, 98h
// start-up errors, 9Ah base-level start-up failures (which carry their own
// line ends). Lookup takes the first entry with an equal key.
constexpr CatalogueEntry kCatalogue[] = {
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x1007, "Out of memory"},
    {0x100B, "Division by zero"},
    {0x100D, "Type mismatch"},
    {0x100E, "Out of string space"},
    {0x1010, "String formula too complex"},
    {0x1018, "Device timeout"},
    {0x1019, "Device fault"},
    {0x101B, "Out of paper"},
    {0x1034, "Bad file name or number"},
    {0x1035, "File not found"},
    {0x1036, "Bad file mode"},
    {0x1037, "File already open"},
    {0x1039, "Device I/O error"},
    {0x103D, "Disk full"},
    {0x103E, "Input past end of file"},
    {0x1040, "Bad file name"},
    {0x1043, "Too many files"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {0x104B, "Path/File access error"},
    {0x104C, "Path not found"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x8009, " of "},
    {0x800A, "line "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9801, "Error during run-time initialization"},
    {0x9802, "Out of memory"},
    {0x9A00, "R6000\r\n- stack overflow\r\n"},
    {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    {0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    {0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    {0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    {0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    {0x9AFF, "\r\nrun-time error "},
    {0xFFFF, ""},
};

constexpr int kKeyBreak = 0x800D;
constexpr int kKeyHitAnyKey = 0x8007;
constexpr std::string_view kModuleName = "JASC    ";

const CatalogueEntry* find_entry(int key) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.key == 0xFFFF) break;
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

std::string address_text(CallSite site) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", site.segment, site.offset);
  return buffer;
}

}  // namespace

std::string_view message_text(int current_error) {
  const bool numbered = current_error >= 1 && current_error <= 255;
  const int key = numbered ? 0x1000 + current_error : current_error;
  if (const CatalogueEntry* entry = find_entry(key)) return entry->text;
  if (numbered) return find_entry(0x10FF)->text;
  return {};
}

Termination::Termination(console::Console& console, files::Channels& channels,
                         host::Streams& streams)
    : console_(console), channels_(channels), streams_(streams) {}

void Termination::write_out(std::string_view bytes) { console_.write_report(bytes); }

void Termination::write_line_end() { write_out("\r\n"); }

void Termination::end_program(int code) {
  current_error_ = 0;
  exit_code_ = code;
  finish();
}

void Termination::end_after_input_ran_out() { finish(); }

void Termination::fatal_error_report(int number) {
  current_error_ = number;
  exit_code_ = number;
  write_line_end();
  write_out(message_text(number));
  write_out(message_text(0x8008));
  write_out(message_text(0x800B));
  write_out(kModuleName);
  write_out(message_text(0x800C));
  write_out(address_text(site_));
  write_line_end();
  finish();
}

void Termination::break_stop() {
  console_.discard_keys();
  current_error_ = kKeyBreak;
  exit_code_ = kExitBreak;
  write_out(message_text(kKeyBreak));
  finish();
}

void Termination::end_by_signal(int signal_number) {
  signal_ = signal_number;
  exit_code_ = 128 + signal_number;
  // Nobody is there to answer a key wait.
  key_wait_allowed_ = false;
  finish();
}

void Termination::startup_error(int key) {
  current_error_ = key;
  exit_code_ = kExitStartupFailure;
  key_wait_allowed_ = false;
  write_line_end();
  write_out(message_text(key));
  write_line_end();
  finish();
}

void Termination::base_level_failure(int key) {
  exit_code_ = kExitStartupFailure;
  write_out(message_text(0x9AFF));
  write_out(message_text(key));
  console_.restore();
  throw ProgramExit{exit_code_, signal_};
}

void Termination::finish() {
  // A numbered error raised here (a failing final flush) leaves the failing
  // channel closed; its report comes back through run_program, and the
  // ending, run again, completes.
  channels_.close_all_channels();
  exit_cleanup();
  throw ProgramExit{exit_code_, signal_};
}

void Termination::exit_cleanup() {
  if (current_error_ != 0 && key_wait_allowed_ && !streams_.stdin_redirected() &&
      !streams_.stdout_redirected()) {
    key_wait_allowed_ = false;
    write_line_end();
    write_out(message_text(kKeyHitAnyKey));
    console_.present();
    // A short pause, then every key typed before it is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    console_.discard_keys();
    console_.read_key();
    write_line_end();
  }
  console_.present();
  console_.restore();
}

ProgramExit run_program(Termination& termination, const std::function<void()>& main_flow) {
  int pending_error = 0;
  for (;;) {
    try {
      if (pending_error == 0) {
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
      // failure, with the terminal put back, rather than left raw.
      try {
        termination.base_level_failure(0x9A0F);
      } catch (const ProgramExit& exit) {
        return exit;
      }
    }
  }
}

}  // namespace veldrask::termination
