// A small program for looking at the Windows host in a real console (or
// Wine's, inside tmux): it takes the console over, draws a test screen of
// colours and glyphs, then shows every key it reads as {code, scan} on the
// screen until q is typed. Events that reach it are shown too; one that
// ends the run puts the console back first. With standard input redirected
// it shows the bytes it reads instead, until the input ends.
//
//   console_probe.exe [LOG]   also appends every key and event to LOG
#include <cstdio>
#include <string>

#include "host/platform.h"

namespace {

using veldrask::host::Event;
using veldrask::host::EventKind;
using veldrask::host::Frame;

struct EndOfRun {
  int signal;
};

class Probe final : public veldrask::host::EventHandler {
 public:
  Probe(veldrask::host::Terminal& terminal, std::FILE* log) : terminal_(terminal), log_(log) { draw_chart(); }

  void on_event(const Event& event) override {
    note("event kind " + std::to_string(static_cast<int>(event.kind)) + " signal " + std::to_string(event.signal));
    if (event.kind == EventKind::kEndRun) throw EndOfRun{event.signal};
    if (event.kind == EventKind::kResized) terminal_.redraw_all();
    terminal_.present(frame_);
  }

  void note(const std::string& text) {
    if (log_ != nullptr) {
      std::fprintf(log_, "%s\n", text.c_str());
      std::fflush(log_);
    }
    // Rows 12..24 scroll the lines.
    for (int row = 12; row < 24; ++row) {
      for (int column = 1; column <= 80; ++column) frame_.at(row, column) = frame_.at(row + 1, column);
    }
    write(24, 1, text + std::string(80, ' '), 0x1F);
  }

  Frame& frame() { return frame_; }

 private:
  void write(int row, int column, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= 80; ++i) {
      frame_.at(row, column + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), attribute};
    }
  }

  void draw_chart() {
    write(1, 1, "console probe: keys show as {code,scan}; q ends, b rings, i/o cursor shape", 0x70);
    for (int attribute = 0; attribute < 16; ++attribute) {
      write(2, 1 + attribute * 5, "fg" + std::to_string(attribute) + (attribute < 10 ? "  " : " "),
            static_cast<std::uint8_t>(attribute));
      write(3, 1 + attribute * 5, "bg" + std::to_string(attribute) + (attribute < 10 ? "  " : " "),
            static_cast<std::uint8_t>(attribute << 4 | 0x0F));
    }
    for (int code = 0; code < 256; ++code) {
      frame_.at(5 + code / 64, 1 + code % 64) = {static_cast<std::uint8_t>(code), 0x07};
    }
    write(9, 1, "blink bit set:", 0x8E);
    frame_.cursor_visible = true;
    frame_.cursor_row = 10;
    frame_.cursor_column = 5;
  }

  veldrask::host::Terminal& terminal_;
  std::FILE* log_;
  Frame frame_;
};

// With standard input redirected: shows the bytes read from it until its end.
int read_input(veldrask::host::Platform& platform, veldrask::host::Terminal& terminal, Probe& probe) {
  veldrask::host::Streams& streams = platform.streams();
  terminal.take_over();
  try {
    for (;;) {
      terminal.present(probe.frame());
      const int byte = streams.read_stdin_byte();
      if (byte < 0) break;
      probe.note("byte " + std::to_string(byte));
    }
  } catch (const EndOfRun& end) {
    terminal.give_back(probe.frame());
    return -end.signal;
  }
  probe.note("end of input");
  terminal.give_back(probe.frame());
  return 0;
}

// The exit code, or minus the signal that ended the run.
int run(veldrask::host::Platform& platform, std::FILE* log) {
  veldrask::host::Terminal* terminal = platform.terminal();
  if (terminal == nullptr) {
    std::fprintf(stderr, "no console to draw on\n");
    return 2;
  }
  Probe probe(*terminal, log);
  if (!terminal->reads_keys()) {
    platform.process().set_event_handler(&probe);
    return read_input(platform, *terminal, probe);
  }
  platform.process().set_event_handler(&probe);
  terminal->take_over();
  try {
    for (;;) {
      terminal->present(probe.frame());
      if (terminal->wait_for_key(-1) == veldrask::host::WaitResult::kClosed) return 3;
      while (const auto key = terminal->take_key()) {
        const veldrask::host::TerminalSize size = terminal->size();
        probe.note("key {" + std::to_string(key->char_code) + "," + std::to_string(key->scan_code) + "} window " +
                   std::to_string(size.columns) + "x" + std::to_string(size.rows));
        if (key->char_code == 'q') {
          terminal->give_back(probe.frame());
          return 0;
        }
        if (key->char_code == 'b') terminal->ring_bell();
        if (key->char_code == 'i') probe.frame().cursor_shape = {4, 7};
        if (key->char_code == 'o') probe.frame().cursor_shape = {7, 7};
      }
    }
  } catch (const EndOfRun& end) {
    terminal->give_back(probe.frame());
    return -end.signal;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* log = argc > 1 ? std::fopen(argv[1], "a") : nullptr;
  const std::unique_ptr<veldrask::host::Platform> platform = veldrask::host::start_platform();
  if (!platform) return 255;
  // A negative status is the signal the run ended by.
  const int status = run(*platform, log);
  platform->process().exit(status < 0 ? 0 : status, status < 0 ? -status : 0);
}
