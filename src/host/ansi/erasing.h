// The erases of a terminal of the VT100 line (clear, el, ed, ech) and where
// each may be used: nothing erased in the area's colours may reach past
// column 80 or row 25 of a larger window, so the clear only where the
// window is no larger than the area, and an erase to the end of a row only
// where that end is the area's.
#pragma once

#include <string>

#include "host/ansi/capabilities.h"
#include "host/terminal.h"

namespace veldrask::host::ansi {

class Erasing {
 public:
  // `has_colour`: the terminal shows colours (PenRules::has_colour()).
  Erasing(const Capabilities& caps, ParameterEngine parameters, bool has_colour);

  // An erase fills the cells in the pen's background (bce), or no colour
  // shows anyway: erasing then draws blanks as they are.
  bool fills_background() const { return fills_background_; }

  // The whole window, on a window no larger than the area.
  bool clear_fits(TerminalSize window) const;
  const std::string& clear() const { return clear_; }

  // What blanks `count` cells from `column` of a row whose last shown
  // column is `last_column`, on a window `window_columns` wide: the erase to
  // the row's end where the row ends there and the window is no wider than
  // the area, else the erase by count; empty when the terminal has neither.
  std::string cells(int column, int count, int last_column, int window_columns) const;
  // `count` cells from the cursor, which stays where it is; empty when the
  // terminal has no erase by count.
  std::string by_count(int count) const;
  bool erases_by_count() const { return !ech_.empty(); }
  // The part of a row past the area, `count` cells to the window's edge.
  std::string past_the_area(int count) const;
  // The rest of the row (el) and everything below it (ed); empty where the
  // entry has none.
  const std::string& row_rest() const { return el_; }
  const std::string& below() const { return ed_; }

 private:
  std::string clear_, el_, ed_, ech_;
  ParameterEngine parameters_;
  bool fills_background_;
};

}  // namespace veldrask::host::ansi
