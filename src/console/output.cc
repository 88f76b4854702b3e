/*
 * Routes each character by asking the streams on every call whether standard output is redirected,
 * so put_char, line_end and column agree on the destination.
 */
#include "console/output.h"

namespace veldrask::console {

namespace {

constexpr std::uint8_t kBell = 7;

}  // namespace

void Output::put_char(std::uint8_t code) {
  if (streams_.stdout_redirected()) {
    stream_char(code);
  } else {
    echo_char(code);
  }
}

void Output::line_end() {
  if (streams_.stdout_redirected()) {
    stream_char(13);
  } else {
    echo_line_end();
  }
}

int Output::column() const { return streams_.stdout_redirected() ? stream_.column() : screen_.write_column(); }

void Output::echo_char(std::uint8_t code) {
  if (code == kBell) {
    display_.ring_bell();
  } else {
    screen_.write_char(code);
  }
}

bool Output::echo_line_end() { return screen_.line_end(); }

void Output::write_to_redirected_stdout(std::string_view bytes) {
  // These bytes bypass stream_, so column() does not count them.
  if (!streams_.stdout_redirected()) return;
  display_.draw();
  streams_.write_stdout(bytes);
}

void Output::stream_char(std::uint8_t code) {
  const std::string_view bytes = stream_.write(code);
  // Code 0 becomes no bytes, so it causes neither a draw nor a write.
  if (bytes.empty()) return;
  display_.draw();
  streams_.write_stdout(bytes);
}

}  // namespace veldrask::console
