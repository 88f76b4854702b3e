#include "console/output.h"

namespace veldrask::console {

namespace {

constexpr std::uint8_t kBell = 7;

// The next column of 9, 17, 25, ... after `column`.
int next_tab_stop(int column) { return ((column - 1) / 8 + 1) * 8 + 1; }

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

int Output::column() const { return streams_.stdout_redirected() ? stream_column_ : screen_.write_column(); }

void Output::echo_char(std::uint8_t code) {
  if (code == kBell) {
    display_.ring_bell();
  } else {
    screen_.write_char(code);
  }
}

bool Output::echo_line_end() { return screen_.line_end(); }

void Output::write_to_redirected_stdout(std::string_view bytes) {
  if (!streams_.stdout_redirected()) return;
  display_.draw();
  streams_.write_stdout(bytes);
}

void Output::stream_char(std::uint8_t code) {
  if (code == 0) return;
  display_.draw();
  switch (code) {
    case 10:
    case 13:
      streams_.write_stdout("\r\n");
      stream_column_ = 1;
      return;
    default:
      break;
  }
  const char byte = static_cast<char>(code);
  streams_.write_stdout(std::string_view(&byte, 1));
  if (code == 11 || code == 12) {
    stream_column_ = 1;
  } else if (code == 9) {
    stream_column_ = next_tab_stop(stream_column_);
  } else {
    ++stream_column_;
  }
}

void ReportWriter::write(std::string_view bytes) {
  screen_.set_cursor_visible(false);
  const bool to_stream = streams_.stdout_redirected();
  if (to_stream) {
    display_.draw();
    streams_.write_stdout(bytes);
  }
  screen_.write_report(bytes, to_stream);
}

}  // namespace veldrask::console
