// A redirected standard output as the console writes to it: the bytes each
// character becomes there and the column its line stands at. It does no
// I/O; the rules of the screen are the Screen's (screen.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace veldrask::console {

class StreamLine {
 public:
  // The bytes `code` becomes on the stream, valid until the next call:
  // nothing for 0, 13 10 for a line end (10 or 13), the byte itself
  // otherwise. A line end, 11 and 12 go back to column 1, 9 on to the next
  // tab stop, every other byte one column on: the line has no end, and
  // nothing wraps.
  std::string_view write(std::uint8_t code);
  // The column the next byte goes to.
  int column() const { return column_; }

 private:
  int column_ = 1;
  char byte_ = 0;  // the byte write() returned
};

}  // namespace veldrask::console
