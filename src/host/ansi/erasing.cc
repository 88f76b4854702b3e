#include "host/ansi/erasing.h"

namespace veldrask::host::ansi {

Erasing::Erasing(const Capabilities& caps, ParameterEngine parameters, bool has_colour)
    : clear_(caps.clear),
      el_(caps.el),
      ed_(caps.ed),
      ech_(caps.ech),
      parameters_(std::move(parameters)),
      fills_background_(caps.bce || !has_colour) {}

bool Erasing::clear_fits(TerminalSize window) const {
  return window.rows <= kScreenRows && window.columns <= kScreenColumns;
}

std::string Erasing::cells(int column, int count, int last_column, int window_columns) const {
  // Erasing to the end of the line reaches the window's right edge: only
  // where that edge is the area's (or left of it).
  const bool to_edge = column + count - 1 == last_column && window_columns <= kScreenColumns;
  if (to_edge && !el_.empty()) return el_;
  return by_count(count);
}

std::string Erasing::by_count(int count) const { return apply_parameters(parameters_, ech_, count); }

std::string Erasing::past_the_area(int count) const { return !el_.empty() ? el_ : by_count(count); }

}  // namespace veldrask::host::ansi
