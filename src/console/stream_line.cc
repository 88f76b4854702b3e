/*
 * Translates one character code at a time into stream bytes while tracking the column.
 */
#include "console/stream_line.h"

#include "console/screen.h"

namespace veldrask::console {

std::string_view StreamLine::write(std::uint8_t code) {
  switch (code) {
    case 0:
      return {};
    case 10:
    case 13:
      column_ = 1;
      return "\r\n";
    case 11:
    case 12:
      column_ = 1;
      break;
    case 9:
      // Steps at least once, so from the stop at 9 it reaches 17.
      do {
        ++column_;
      } while (!is_tab_stop(column_));
      break;
    default:
      ++column_;
      break;
  }
  byte_ = static_cast<char>(code);
  return {&byte_, 1};
}

}  // namespace veldrask::console
