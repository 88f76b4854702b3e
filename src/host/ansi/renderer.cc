#include "host/ansi/renderer.h"

#include <algorithm>
#include <array>

namespace veldrask::host::ansi {

namespace {

bool is_blank(std::uint8_t code) { return code == ' ' || code == 0; }

bool same_frame(const Frame& a, const Frame& b) {
  return a.cells == b.cells && a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column &&
         a.cursor_visible == b.cursor_visible && a.cursor_shape == b.cursor_shape;
}

}  // namespace

Renderer::Renderer(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs, ParameterEngine parameters,
                   BellClock bell_clock)
    : device_(device),
      caps_(std::move(capabilities)),
      moves_(caps_, parameters),
      pen_(caps_, parameters),
      erasing_(caps_, parameters, pen_.has_colour()),
      glyphs_(std::move(glyphs)),
      size_(device.size()),
      bell_clock_(std::move(bell_clock)) {}

void Renderer::set_pen(std::uint8_t attribute) {
  if (known_.pen && known_.pen->attribute == attribute) return;
  out_ += pen_.change(known_.pen, attribute);
  known_.pen = PenState{pen_.pen_for(attribute), attribute};
}

void Renderer::reset_pen() {
  out_ += pen_.reset();
  known_.pen = PenState{};
}

bool Renderer::looks_same(FrontCell shown, Cell wanted) const {
  if (shown.attribute == kDefaultColors) return false;
  if (is_blank(shown.code) && is_blank(wanted.code)) {
    // A blank shows only its background.
    return !pen_.has_colour() || background_of(shown.attribute) == background_of(wanted.attribute);
  }
  return shown.code == wanted.code && shown.attribute == wanted.attribute;
}

bool Renderer::pen_draws_like(Cell cell) const {
  if (!known_.pen || known_.pen->attribute == kDefaultColors) return false;
  const std::uint16_t attribute = known_.pen->attribute;
  if (attribute == cell.attribute) return true;
  return is_blank(cell.code) &&
         pen_.pen_for(static_cast<std::uint8_t>(attribute)).background == pen_.pen_for(cell.attribute).background;
}

std::string Renderer::best_move(int row, int column) const {
  if (!known_.cursor) return moves_.to(row, column);
  return moves_.between(known_.cursor->row, known_.cursor->column, row, column, size_.rows);
}

void Renderer::move_to(int row, int column) {
  if (known_.cursor == Known::Position{row, column}) return;
  out_ += best_move(row, column);
  known_.cursor = Known::Position{row, column};
}

void Renderer::put_cell(int terminal_row, int column, Cell cell) {
  // Without a way to turn autowrap off, the bottom-right cell would scroll.
  if (terminal_row == size_.rows && column == size_.columns && caps_.am && caps_.rmam.empty()) return;
  move_to(terminal_row, column);
  set_pen(cell.attribute);
  out_ += glyphs_[cell.code];
  front(terminal_row, column) = FrontCell{cell.code, cell.attribute};
  if (column >= size_.columns) {
    // Where the cursor stands after the last column differs between
    // terminals.
    known_.cursor.reset();
  } else {
    known_.cursor->column = column + 1;
  }
}

void Renderer::update_viewport(const Frame& frame) {
  const ScreenView view = screen_view(size_.rows, size_.columns, view_.top, frame.cursor_row);
  if (view.top != view_.top) known_.cells.reset();
  view_ = view;
}

int Renderer::most_common_blank(const Frame& frame, int first_row, int last_row) const {
  std::array<int, 256> blanks{};
  for (int r = first_row; r <= last_row; ++r) {
    for (int c = 1; c <= view_.columns; ++c) {
      const Cell& cell = frame.at(model_row(r), c);
      if (is_blank(cell.code)) ++blanks[cell.attribute];
    }
  }
  return static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
}

void Renderer::clear_all(const Frame& frame) {
  if (!erasing_.clear_fits(size_)) {
    erase_outside();
    erase_rows(frame);
    return;
  }
  // Erase in the colours most blank cells have, so that only the rest need
  // drawing.
  const int most = most_common_blank(frame, 1, view_.rows);
  FrontCell erased{' ', kDefaultColors};
  if (erasing_.fills_background()) {
    set_pen(static_cast<std::uint8_t>(most));
    erased.attribute = static_cast<std::uint16_t>(most);
  } else {
    reset_pen();
  }
  out_ += erasing_.clear();
  known_.cells.emplace(kScreenRows * kScreenColumns, erased);
  known_.cursor = Known::Position{1, 1};
}

void Renderer::erase_outside() {
  // In the terminal's own colours: to the end of each shown row from the
  // column after the area, and every row below it.
  reset_pen();
  if (size_.columns > kScreenColumns) {
    const std::string erase = erasing_.past_the_area(size_.columns - kScreenColumns);
    for (int r = 1; r <= view_.rows && !erase.empty(); ++r) {
      move_to(r, kScreenColumns + 1);
      out_ += erase;
    }
  }
  if (size_.rows > view_.rows) {
    move_to(view_.rows + 1, 1);
    if (!erasing_.below().empty()) {
      out_ += erasing_.below();
    } else if (!erasing_.row_rest().empty()) {
      for (int r = view_.rows + 1; r <= size_.rows; ++r) {
        move_to(r, 1);
        out_ += erasing_.row_rest();
      }
    }
  }
}

void Renderer::erase_rows(const Frame& frame) {
  // The window reaches past the area: a clear would blank (and colour)
  // cells outside it. Each row of the area is erased on its own instead, in
  // its most common blank colours; where nothing erases within the area,
  // every cell is written.
  known_.cells.emplace(kScreenRows * kScreenColumns, FrontCell{' ', kDefaultColors});
  const std::string erase = erasing_.cells(1, view_.columns, view_.columns, size_.columns);
  if (!erasing_.fills_background() || erase.empty()) return;
  for (int r = 1; r <= view_.rows; ++r) {
    const int most = most_common_blank(frame, r, r);
    move_to(r, 1);
    set_pen(static_cast<std::uint8_t>(most));
    out_ += erase;
    for (int c = 1; c <= view_.columns; ++c) front(r, c) = FrontCell{' ', static_cast<std::uint16_t>(most)};
  }
}

void Renderer::draw_row(const Frame& frame, int terminal_row) {
  const int row = model_row(terminal_row);
  const int columns = view_.columns;
  int first = 0;
  int last = 0;
  for (int c = 1; c <= columns; ++c) {
    if (!looks_same(front(terminal_row, c), frame.at(row, c))) {
      if (first == 0) first = c;
      last = c;
    }
  }
  if (first == 0) return;

  // A run of blanks in one background up to the row's end can be erased
  // instead of written.
  const Cell end_cell = frame.at(row, columns);
  int tail = columns + 1;
  while (tail > 1) {
    const Cell cell = frame.at(row, tail - 1);
    if (!is_blank(cell.code) || background_of(cell.attribute) != background_of(end_cell.attribute)) break;
    --tail;
  }
  const int erase_from = std::max(first, tail);
  const int tail_count = columns - erase_from + 1;
  const std::string tail_erase = tail <= last && erasing_.fills_background()
                                     ? erasing_.cells(erase_from, tail_count, columns, size_.columns)
                                     : std::string();
  const bool erase = !tail_erase.empty() && tail_count > static_cast<int>(tail_erase.size()) + 1;
  const int draw_last = erase ? erase_from - 1 : last;

  for (int c = first; c <= draw_last; ++c) {
    const Cell wanted = frame.at(row, c);
    if (looks_same(front(terminal_row, c), wanted)) continue;
    if (is_blank(wanted.code)) {
      const int erased_to = erase_blank_run(frame, terminal_row, c, draw_last);
      if (erased_to > 0) {
        c = erased_to;
        continue;
      }
    }
    fill_gap(frame, terminal_row, c);
    put_cell(terminal_row, c, wanted);
  }
  if (erase) erase_cells(terminal_row, erase_from, tail_count, end_cell.attribute, tail_erase);
}

void Renderer::fill_gap(const Frame& frame, int terminal_row, int column) {
  // Cells in between that already look right may be cheaper to write again
  // than to move over.
  if (!known_.cursor || known_.cursor->row != terminal_row || known_.cursor->column >= column) return;
  const int row = model_row(terminal_row);
  const int from = known_.cursor->column;
  std::size_t fill_cost = 0;
  for (int g = from; g < column; ++g) {
    const Cell gap = frame.at(row, g);
    if (!pen_draws_like(gap)) return;
    fill_cost += glyphs_[gap.code].size();
  }
  if (fill_cost > best_move(terminal_row, column).size()) return;
  for (int g = from; g < column; ++g) put_cell(terminal_row, g, frame.at(row, g));
}

int Renderer::erase_blank_run(const Frame& frame, int terminal_row, int column, int limit) {
  if (!erasing_.fills_background() || !erasing_.erases_by_count()) return 0;
  const int row = model_row(terminal_row);
  const Cell start = frame.at(row, column);
  int end = column;
  std::size_t write_cost = glyphs_[start.code].size();
  while (end < limit) {
    const Cell next = frame.at(row, end + 1);
    if (!is_blank(next.code) || background_of(next.attribute) != background_of(start.attribute)) break;
    write_cost += glyphs_[next.code].size();
    ++end;
  }
  const int count = end - column + 1;
  const std::string erase = erasing_.by_count(count);
  // An erase leaves the cursor where it was: moving on past the run is part
  // of its cost.
  std::size_t cost = erase.size();
  if (end < view_.columns) cost += moves_.between(terminal_row, column, terminal_row, end + 1, size_.rows).size();
  if (cost >= write_cost) return 0;
  erase_cells(terminal_row, column, count, start.attribute, erase);
  return end;
}

void Renderer::erase_cells(int terminal_row, int column, int count, std::uint8_t attribute,
                           const std::string& sequence) {
  move_to(terminal_row, column);
  set_pen(attribute);
  out_ += sequence;
  for (int c = column; c < column + count; ++c) front(terminal_row, c) = FrontCell{' ', attribute};
}

std::string Renderer::shape_sequence(CursorShape shape) const {
  const int height = shape.last_line - shape.first_line + 1;
  if (caps_.linux_cursor) {
    const int size = height <= 1 ? 2 : height <= 3 ? 3 : height <= 4 ? 4 : height <= 6 ? 5 : 6;
    return "\x1b[?" + std::to_string(size) + "c";
  }
  if (caps_.ss) return height <= 2 ? "\x1b[4 q" : "\x1b[2 q";
  return {};
}

std::string Renderer::shape_reset() const {
  if (caps_.linux_cursor) return "\x1b[?0c";
  if (caps_.ss) return "\x1b[0 q";
  return {};
}

int Renderer::cursor_column(const Frame& frame) const { return std::min(frame.cursor_column, size_.columns); }

bool Renderer::cursor_shown(const Frame& frame) const {
  const int row = cursor_row(frame);
  return frame.cursor_visible && row >= 1 && row <= view_.rows;
}

void Renderer::hide_cursor() {
  if (known_.cursor_shown.value_or(true)) out_ += caps_.civis;
  known_.cursor_shown = false;
}

void Renderer::place_cursor(const Frame& frame) {
  if (!cursor_shown(frame)) {
    hide_cursor();
    return;
  }
  move_to(cursor_row(frame), cursor_column(frame));
  if (!known_.cursor_shown.value_or(false)) {
    out_ += caps_.cnorm;
    known_.cursor_shown = true;
    // The Linux console's cnorm resets the shape.
    if (caps_.linux_cursor) known_.shape.reset();
  }
  const std::string shape = shape_sequence(frame.cursor_shape);
  if (!shape.empty() && known_.shape != frame.cursor_shape) {
    out_ += shape;
    known_.shape = frame.cursor_shape;
    shape_touched_ = true;
  }
}

void Renderer::present(const Frame& frame) {
  // The terminal already shows this frame: nothing to compare cell by cell.
  if (known_.cells && known_.program_modes && !bell_pending_ && same_frame(frame, last_frame_)) return;
  out_.clear();
  if (!known_.program_modes) {
    out_ += caps_.rmam;
    out_ += caps_.smkx;
    out_ += caps_.be;
    known_.program_modes = true;
  }
  update_viewport(frame);
  // A cursor that is to be hidden goes before anything is drawn.
  if (!cursor_shown(frame)) hide_cursor();
  if (!known_.cells) clear_all(frame);
  for (int r = 1; r <= view_.rows; ++r) draw_row(frame, r);
  place_cursor(frame);
  if (bell_pending_) {
    sound_bell();
    bell_pending_ = false;
  }
  if (!out_.empty()) device_.write(out_);
  out_.clear();
  last_frame_ = frame;
}

void Renderer::sound_bell() {
  // Bells close together (a paste that overflows the line, arriving in
  // pieces with a redraw each) sound once.
  const std::chrono::steady_clock::time_point now = bell_clock_();
  const bool close = last_bell_ && now - *last_bell_ < kBellGap;
  last_bell_ = now;
  if (!close) out_ += caps_.bel;
}

void Renderer::give_back(const Frame& frame) {
  // The frame's cursor may stand below the picture (on row 26).
  Frame shown = frame;
  shown.cursor_row = std::min(frame.cursor_row, kScreenRows);
  present(shown);
  const int row = cursor_row(frame);
  const int column = cursor_column(frame);
  if (row > size_.rows) {
    // The cursor stands below the terminal's last row (row 25 on a terminal
    // of 24, or below the picture on one of 25): the terminal scrolls, in
    // its own colours, so that what comes after the program starts below
    // the picture instead of over its last row.
    move_to(size_.rows, 1);
    out_ += pen_.reset();
    out_.append(static_cast<std::size_t>(row - size_.rows), '\n');
    out_ += caps_.cr;
    known_.cursor = Known::Position{size_.rows, 1};
    move_to(size_.rows, column);
  } else {
    move_to(std::max(row, 1), column);
    out_ += pen_.reset();
  }
  out_ += modes_put_back(shape_touched_);
  device_.write(out_);
  out_.clear();
  // The terminal is another program's now.
  known_ = Known{};
  shape_touched_ = false;
}

std::string Renderer::modes_put_back(bool shape_sent) const {
  return caps_.smam + caps_.rmkx + caps_.bd + (shape_sent ? shape_reset() : std::string()) + caps_.cnorm;
}

void Renderer::invalidate() {
  size_ = device_.size();
  known_ = Known{};
}

std::string Renderer::give_back_sequence() const { return pen_.reset() + modes_put_back(true); }

}  // namespace veldrask::host::ansi
