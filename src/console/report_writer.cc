/*
 * Sends the report's bytes to one destination, while the screen model either stores them or just
 * follows their line ends.
 */
#include "console/report_writer.h"

namespace veldrask::console {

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
