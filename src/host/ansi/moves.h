// The cursor's moves on a terminal of the VT100 line: the ones its entry
// offers (cup, cuu1, cud1, cuf1, cub1, cuu, cud, cuf, cub, hpa, vpa, cr) and
// the fewest bytes that take the cursor from one cell to another.
#pragma once

#include <string>

#include "host/ansi/capabilities.h"

namespace veldrask::host::ansi {

class Moves {
 public:
  Moves(const Capabilities& caps, ParameterEngine parameters);

  // The absolute move to `row`, `column` (from 1), wherever the cursor is.
  std::string to(int row, int column) const;
  // The fewest bytes from `from_row`, `from_column` to `row`, `column` on a
  // terminal of `terminal_rows` rows: the absolute move, or one move along
  // each axis that changes, or CR LF to column 1 of the next row when that
  // row is on the terminal (so that the line feed never scrolls). Output
  // processing may turn a line feed into a new line, so a move that holds
  // one (cud1 is a line feed in many entries) is taken only as that CR LF.
  std::string between(int from_row, int from_column, int row, int column, int terminal_rows) const;

 private:
  std::string cup_, cuu1_, cud1_, cuf1_, cub1_, cuu_, cud_, cuf_, cub_, hpa_, vpa_, cr_;
  ParameterEngine parameters_;
};

}  // namespace veldrask::host::ansi
