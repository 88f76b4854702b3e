#include "host/ansi/renderer.h"

#include <algorithm>
#include <array>

namespace veldrask::host::ansi {

namespace {

// PC colour number to ANSI colour number: bits 0 and 2 swapped.
constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The standard PC palette as RGB, for terminals of direct colour.
constexpr std::array<int, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool is_blank(std::uint8_t code) { return code == ' ' || code == 0; }

int background_of(int attribute) { return (attribute >> 4) & 7; }

// The shortest of the candidate byte strings; empty when there is none.
std::string shortest(const std::vector<std::string>& options) {
  std::string best;
  bool found = false;
  for (const std::string& option : options) {
    if (!found || option.size() < best.size()) best = option;
    found = true;
  }
  return best;
}

bool same_frame(const Frame& a, const Frame& b) {
  return a.cells == b.cells && a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column &&
         a.cursor_visible == b.cursor_visible && a.cursor_shape == b.cursor_shape;
}

}  // namespace

Renderer::Renderer(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs, ParameterEngine parameters)
    : device_(device),
      caps_(std::move(capabilities)),
      parameters_(std::move(parameters)),
      glyphs_(std::move(glyphs)),
      size_(device.size()) {
  if (caps_.direct_color) {
    rgb_foreground_ = rgb_form(caps_.setaf, parameters_);
    rgb_background_ = rgb_form(caps_.setab, parameters_);
  }
}

std::string Renderer::with_parameters(const std::string& text, int first, int second) const {
  return text.empty() ? std::string() : parameters_(text, first, second);
}

bool Renderer::has_colour() const { return caps_.colors >= 8 && !caps_.setaf.empty() && !caps_.setab.empty(); }

bool Renderer::direct_colour() const { return rgb_foreground_.valid() && rgb_background_.valid(); }

bool Renderer::erase_fills_background() const { return caps_.bce || !has_colour(); }

bool Renderer::clear_stays_inside() const { return size_.rows <= kScreenRows && size_.columns <= kScreenColumns; }

std::string Renderer::erase_sequence(int column, int count) const {
  // Erasing to the end of the line reaches the window's right edge: only
  // where that edge is the area's (or left of it).
  const bool to_edge = column + count - 1 == view_.columns && size_.columns <= kScreenColumns;
  if (to_edge && !caps_.el.empty()) return caps_.el;
  return with_parameters(caps_.ech, count);
}

Renderer::Pen Renderer::pen_for(std::uint8_t attribute) const {
  const int foreground = attribute & 15;
  const int background = background_of(attribute);
  Pen pen;
  if (has_colour() && direct_colour()) {
    pen.foreground = kPcRgb[foreground];
    pen.background = kPcRgb[background];
  } else if (has_colour() && caps_.colors >= 16) {
    pen.foreground = kAnsi[foreground];
    pen.background = kAnsi[background];
  } else if (has_colour()) {
    // Eight colours: a bright foreground is the dark one in bold.
    pen.foreground = kAnsi[foreground & 7];
    pen.background = kAnsi[background];
    pen.bold = foreground >= 8 && !caps_.bold.empty();
  } else {
    pen.bold = foreground >= 8 && !caps_.bold.empty();
  }
  pen.blink = (attribute & 0x80) != 0 && !caps_.blink.empty();
  return pen;
}

void Renderer::set_pen(std::uint8_t attribute) {
  if (known_.pen && known_.pen->attribute == attribute) return;
  const Pen target = pen_for(attribute);
  Pen current = known_.pen ? known_.pen->pen : Pen{};
  if (!known_.pen || (current.blink && !target.blink) || (current.bold && !target.bold)) {
    out_ += caps_.sgr0;
    current = Pen{};
  }
  if (target.bold && !current.bold) out_ += caps_.bold;
  if (target.blink && !current.blink) out_ += caps_.blink;
  if (target.foreground >= 0 && target.foreground != current.foreground) {
    out_ +=
        direct_colour() ? rgb_foreground_.apply(target.foreground) : with_parameters(caps_.setaf, target.foreground);
  }
  if (target.background >= 0 && target.background != current.background) {
    out_ +=
        direct_colour() ? rgb_background_.apply(target.background) : with_parameters(caps_.setab, target.background);
  }
  known_.pen = Known::PenState{target, attribute};
}

void Renderer::reset_pen() {
  out_ += caps_.sgr0;
  known_.pen = Known::PenState{};
}

bool Renderer::looks_same(FrontCell shown, Cell wanted) const {
  if (shown.attribute == kDefaultColors) return false;
  if (is_blank(shown.code) && is_blank(wanted.code)) {
    // A blank shows only its background.
    return !has_colour() || background_of(shown.attribute) == background_of(wanted.attribute);
  }
  return shown.code == wanted.code && shown.attribute == wanted.attribute;
}

bool Renderer::pen_draws_like(Cell cell) const {
  if (!known_.pen || known_.pen->attribute == kDefaultColors) return false;
  const std::uint16_t attribute = known_.pen->attribute;
  if (attribute == cell.attribute) return true;
  return is_blank(cell.code) &&
         pen_for(static_cast<std::uint8_t>(attribute)).background == pen_for(cell.attribute).background;
}

std::string Renderer::best_move(int row, int column) const {
  if (!known_.cursor) return with_parameters(caps_.cup, row - 1, column - 1);
  return move_between(known_.cursor->row, known_.cursor->column, row, column);
}

std::string Renderer::move_between(int from_row, int from_column, int row, int column) const {
  std::string best = with_parameters(caps_.cup, row - 1, column - 1);
  auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  // Output processing may turn a line feed into a new line: moves that
  // contain one are used only where the column becomes 1 anyway.
  auto usable = [](const std::string& s) { return !s.empty() && s.find('\n') == std::string::npos; };

  std::vector<std::string> vertical;
  const int dr = row - from_row;
  if (dr != 0) {
    if (dr == -1 && usable(caps_.cuu1)) vertical.push_back(caps_.cuu1);
    if (dr == 1 && usable(caps_.cud1)) vertical.push_back(caps_.cud1);
    if (dr < 0 && !caps_.cuu.empty()) vertical.push_back(with_parameters(caps_.cuu, -dr));
    if (dr > 0 && !caps_.cud.empty()) vertical.push_back(with_parameters(caps_.cud, dr));
    if (!caps_.vpa.empty()) vertical.push_back(with_parameters(caps_.vpa, row - 1));
  }
  std::vector<std::string> horizontal;
  const int dc = column - from_column;
  if (dc != 0) {
    if (column == 1 && !caps_.cr.empty()) horizontal.push_back(caps_.cr);
    if (dc == -1 && usable(caps_.cub1)) horizontal.push_back(caps_.cub1);
    if (dc == 1 && usable(caps_.cuf1)) horizontal.push_back(caps_.cuf1);
    if (dc < 0 && !caps_.cub.empty()) horizontal.push_back(with_parameters(caps_.cub, -dc));
    if (dc > 0 && !caps_.cuf.empty()) horizontal.push_back(with_parameters(caps_.cuf, dc));
    if (!caps_.hpa.empty()) horizontal.push_back(with_parameters(caps_.hpa, column - 1));
  }
  // A move along one axis needs one of that axis's moves, when it has any.
  const bool vertical_ok = dr == 0 || !vertical.empty();
  const bool horizontal_ok = dc == 0 || !horizontal.empty();
  if (vertical_ok && horizontal_ok) consider(shortest(vertical) + shortest(horizontal));
  // Carriage return and line feed: column 1 of the next row. The row is on
  // the terminal, so the line feed never scrolls.
  if (column == 1 && dr == 1 && row <= size_.rows) consider("\r\n");
  return best;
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
  if (!clear_stays_inside()) {
    erase_outside();
    erase_rows(frame);
    return;
  }
  // Erase in the colours most blank cells have, so that only the rest need
  // drawing.
  const int most = most_common_blank(frame, 1, view_.rows);
  FrontCell erased{' ', kDefaultColors};
  if (erase_fills_background()) {
    set_pen(static_cast<std::uint8_t>(most));
    erased.attribute = static_cast<std::uint16_t>(most);
  } else {
    reset_pen();
  }
  out_ += caps_.clear;
  known_.cells.emplace(kScreenRows * kScreenColumns, erased);
  known_.cursor = Known::Position{1, 1};
}

void Renderer::erase_outside() {
  // In the terminal's own colours: to the end of each shown row from the
  // column after the area, and every row below it.
  reset_pen();
  if (size_.columns > kScreenColumns) {
    const std::string erase = !caps_.el.empty() ? caps_.el : with_parameters(caps_.ech, size_.columns - kScreenColumns);
    for (int r = 1; r <= view_.rows && !erase.empty(); ++r) {
      move_to(r, kScreenColumns + 1);
      out_ += erase;
    }
  }
  if (size_.rows > view_.rows) {
    move_to(view_.rows + 1, 1);
    if (!caps_.ed.empty()) {
      out_ += caps_.ed;
    } else if (!caps_.el.empty()) {
      for (int r = view_.rows + 1; r <= size_.rows; ++r) {
        move_to(r, 1);
        out_ += caps_.el;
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
  const std::string erase = erase_sequence(1, view_.columns);
  if (!erase_fills_background() || erase.empty()) return;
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
  const std::string tail_erase =
      tail <= last && erase_fills_background() ? erase_sequence(erase_from, tail_count) : std::string();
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
  if (!erase_fills_background() || caps_.ech.empty()) return 0;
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
  const std::string erase = with_parameters(caps_.ech, count);
  // An erase leaves the cursor where it was: moving on past the run is part
  // of its cost.
  std::size_t cost = erase.size();
  if (end < view_.columns) cost += move_between(terminal_row, column, terminal_row, end + 1).size();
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

void Renderer::place_cursor(const Frame& frame) {
  const int row = frame.cursor_row - view_.top + 1;
  const bool on_terminal = row >= 1 && row <= view_.rows;
  if (!frame.cursor_visible || !on_terminal) {
    if (known_.cursor_shown.value_or(true) && !caps_.civis.empty()) out_ += caps_.civis;
    known_.cursor_shown = false;
    return;
  }
  move_to(row, cursor_column(frame));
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
  const int cursor_row = frame.cursor_row - view_.top + 1;
  if ((!frame.cursor_visible || cursor_row < 1 || cursor_row > view_.rows) && known_.cursor_shown.value_or(true)) {
    out_ += caps_.civis;
    known_.cursor_shown = false;
  }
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
  const Clock::time_point now = Clock::now();
  const bool close = last_bell_ && now - *last_bell_ < kBellGap;
  last_bell_ = now;
  if (!close) out_ += caps_.bel;
}

void Renderer::give_back(const Frame& frame) {
  // The frame's cursor may stand below the picture (on row 26).
  Frame shown = frame;
  shown.cursor_row = std::min(frame.cursor_row, kScreenRows);
  present(shown);
  const int row = frame.cursor_row - view_.top + 1;
  const int column = cursor_column(frame);
  if (row > size_.rows) {
    // The cursor stands below the terminal's last row (row 25 on a terminal
    // of 24, or below the picture on one of 25): the terminal scrolls, in
    // its own colours, so that what comes after the program starts below
    // the picture instead of over its last row.
    move_to(size_.rows, 1);
    out_ += caps_.sgr0;
    out_.append(static_cast<std::size_t>(row - size_.rows), '\n');
    out_ += caps_.cr;
    known_.cursor = Known::Position{size_.rows, 1};
    move_to(size_.rows, column);
  } else {
    move_to(std::max(row, 1), column);
    out_ += caps_.sgr0;
  }
  out_ += caps_.smam;
  out_ += caps_.rmkx;
  out_ += caps_.bd;
  if (shape_touched_) out_ += shape_reset();
  out_ += caps_.cnorm;
  device_.write(out_);
  out_.clear();
  known_.given_back();
  shape_touched_ = false;
}

void Renderer::invalidate() { known_.forget_all(); }

void Renderer::resize() {
  size_ = device_.size();
  known_.forget_picture();
}

std::string Renderer::give_back_sequence() const {
  return caps_.sgr0 + caps_.smam + caps_.rmkx + caps_.bd + shape_reset() + caps_.cnorm;
}

}  // namespace veldrask::host::ansi
