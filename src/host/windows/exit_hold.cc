/*
 * Waits for a key at most once per arming: an atomic flag is set by arming and taken by the first
 * ending to run, so the atexit handler does nothing after an explicit run or a skip.
 */
#include "host/windows/exit_hold.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/windows/console_hold.h"
#include "host/windows/kernel32_console.h"

namespace veldrask::host::windows {
namespace {

std::atomic<bool> g_armed{false};

void run_at_exit() { run_exit_hold(); }

}  // namespace

void arm_exit_hold() {
  if (!g_armed.exchange(true)) std::atexit(run_at_exit);
}

void skip_exit_hold() { g_armed = false; }

void run_exit_hold() {
  if (!g_armed.exchange(false)) return;
  std::fflush(stdout);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, so redirected input ends without waiting.
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
  const std::unique_ptr<ConsoleApi> console = make_kernel32_console(input, GetStdHandle(STD_OUTPUT_HANDLE), false);
  hold_until_key(*console);
}

}  // namespace veldrask::host::windows
