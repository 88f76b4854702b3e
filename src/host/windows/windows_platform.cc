// The host set up for one run on Windows.
//
// The screen is drawn on the console: standard output when it is one, else
// the console itself (CONOUT$) when standard input is one, so that
// `veldrask > log` still shows the dialogue. Keys come from standard input
// when it is the console. With neither, there is no terminal. Critical-error
// dialog boxes are off for the whole run.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "host/platform.h"
#include "host/windows/console_control.h"
#include "host/windows/console_terminal.h"
#include "host/windows/kernel32_console.h"
#include "host/windows/windows_file_system.h"
#include "host/windows/windows_process.h"
#include "host/windows/windows_streams.h"

namespace veldrask::host {
namespace {

class WindowsPlatform final : public Platform {
 public:
  Streams& streams() override { return *streams_; }
  FileSystem& file_system() override { return *file_system_; }
  Terminal* terminal() override { return terminal_.get(); }
  Process& process() override { return process_; }

  // In this order: each part may use those before it.
  windows::WindowsProcess process_;
  std::unique_ptr<windows::WindowsStreams> streams_;
  std::unique_ptr<FileSystem> file_system_;
  std::unique_ptr<windows::ConsoleApi> console_;
  std::unique_ptr<windows::ConsoleTerminal> terminal_;
};

// The console the screen is drawn on, if there is one.
std::unique_ptr<windows::ConsoleApi> open_console(HANDLE input, HANDLE output, const Streams& streams) {
  HANDLE keys = streams.stdin_redirected() ? nullptr : input;
  if (!streams.stdout_redirected()) return windows::make_kernel32_console(keys, output, false);
  if (keys == nullptr) return nullptr;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return nullptr;
  return windows::make_kernel32_console(keys, console, true);
}

// The C library's standard streams pass bytes unchanged, as the host's own
// calls do, from the start of the process on: main() writes the text of
// --help and --version through them before the platform is started, and a
// line feed there must not become CR LF. Set once, before main(); nothing
// changes it afterwards.
[[maybe_unused]] const bool kStandardStreamsBinary = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  return true;
}();

}  // namespace

ShellConventions shell_conventions() { return ShellConventions::kWindows; }

std::unique_ptr<Platform> start_platform() {
  // An empty drive (a card reader, a DVD drive) gives its numbered error
  // instead of a dialog box asking for a disk; so does a file the system
  // could not open.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (!windows::install_control_handlers()) return nullptr;
  auto platform = std::make_unique<WindowsPlatform>();
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  platform->streams_ = std::make_unique<windows::WindowsStreams>(input, output, platform->process_);
  platform->process_.set_streams(platform->streams_.get());
  platform->file_system_ = windows::make_windows_file_system();
  platform->console_ = open_console(input, output, *platform->streams_);
  if (platform->console_) {
    platform->terminal_ = std::make_unique<windows::ConsoleTerminal>(*platform->console_, platform->process_,
                                                                     !platform->streams_->stdin_redirected());
  }
  return platform;
}

}  // namespace veldrask::host
