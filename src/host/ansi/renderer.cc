#include "host/ansi/renderer.h"

#include <algorithm>
#include <array>

namespace veldrask::host::ansi {

namespace {

// PC colour number to ANSI colour number: bits 0 and 2 swapped.
constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool is_blank(std::uint8_t code) { return code == ' ' || code == 0; }

int background_of(int attribute) { return (attribute >> 4) & 7; }

// Rows 1..24 scroll on the frame; a terminal of that many rows shows them.
constexpr int kTextRows = 24;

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

}  // namespace

Renderer::Renderer(TerminalDevice& device, Capabilities capabilities, GlyphTable glyphs)
    : device_(device),
      caps_(std::move(capabilities)),
      glyphs_(std::move(glyphs)),
      size_(device.size()),
      front_(kScreenRows * kScreenColumns) {}

bool Renderer::has_colour() const { return caps_.colors >= 8 && !caps_.setaf.empty() && !caps_.setab.empty(); }

bool Renderer::erase_fills_background() const { return caps_.bce || !has_colour(); }

Renderer::Pen Renderer::pen_for(std::uint8_t attribute) const {
  const int foreground = attribute & 15;
  const int background = background_of(attribute);
  Pen pen;
  if (has_colour() && caps_.colors >= 16) {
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
  if (pen_known_ && pen_attribute_ == attribute) return;
  const Pen target = pen_for(attribute);
  if (!pen_known_ || (pen_.blink && !target.blink) || (pen_.bold && !target.bold)) {
    out_ += caps_.sgr0;
    pen_ = Pen{};
  }
  if (target.bold && !pen_.bold) out_ += caps_.bold;
  if (target.blink && !pen_.blink) out_ += caps_.blink;
  if (target.foreground >= 0 && target.foreground != pen_.foreground) {
    out_ += with_parameters(caps_.setaf, target.foreground);
  }
  if (target.background >= 0 && target.background != pen_.background) {
    out_ += with_parameters(caps_.setab, target.background);
  }
  pen_ = target;
  pen_known_ = true;
  pen_attribute_ = attribute;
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
  if (!pen_known_ || pen_attribute_ == kDefaultColors) return false;
  if (pen_attribute_ == cell.attribute) return true;
  return is_blank(cell.code) &&
         pen_for(static_cast<std::uint8_t>(pen_attribute_)).background == pen_for(cell.attribute).background;
}

std::string Renderer::best_move(int row, int column) const {
  std::string best = with_parameters(caps_.cup, row - 1, column - 1);
  if (!cursor_known_) return best;
  auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  // Output processing may turn a line feed into a new line: moves that
  // contain one are used only where the column becomes 1 anyway.
  auto usable = [](const std::string& s) { return !s.empty() && s.find('\n') == std::string::npos; };

  std::vector<std::string> vertical;
  const int dr = row - cursor_row_;
  if (dr != 0) {
    if (dr == -1 && usable(caps_.cuu1)) vertical.push_back(caps_.cuu1);
    if (dr == 1 && usable(caps_.cud1)) vertical.push_back(caps_.cud1);
    if (dr < 0 && !caps_.cuu.empty()) vertical.push_back(with_parameters(caps_.cuu, -dr));
    if (dr > 0 && !caps_.cud.empty()) vertical.push_back(with_parameters(caps_.cud, dr));
    if (!caps_.vpa.empty()) vertical.push_back(with_parameters(caps_.vpa, row - 1));
  }
  std::vector<std::string> horizontal;
  const int dc = column - cursor_column_;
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
  if (cursor_known_ && cursor_row_ == row && cursor_column_ == column) return;
  out_ += best_move(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
  cursor_known_ = true;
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
    cursor_known_ = false;
  } else {
    cursor_column_ = column + 1;
  }
}

void Renderer::update_viewport(const Frame& frame) {
  const TerminalSize size = size_;
  view_columns_ = std::clamp(size.columns, 1, kScreenColumns);
  int top = 1;
  if (size.rows >= kScreenRows) {
    view_rows_ = kScreenRows;
  } else if (size.rows >= kTextRows) {
    view_rows_ = kTextRows;
  } else {
    // Fewer rows than the text area: the rows around the cursor.
    view_rows_ = std::max(size.rows, 1);
    top = top_;
    const int row = frame.cursor_row;
    if (row < top) top = row;
    if (row > top + view_rows_ - 1) top = row - view_rows_ + 1;
    top = std::clamp(top, 1, kScreenRows - view_rows_ + 1);
  }
  if (top != top_) {
    top_ = top;
    frame_valid_ = false;
  }
}

void Renderer::clear_all(const Frame& frame) {
  // Erase in the colours most blank cells have, so that only the rest need
  // drawing.
  std::array<int, 256> blanks{};
  for (int r = 1; r <= view_rows_; ++r) {
    for (int c = 1; c <= view_columns_; ++c) {
      const Cell& cell = frame.at(model_row(r), c);
      if (is_blank(cell.code)) ++blanks[cell.attribute];
    }
  }
  const auto most = std::max_element(blanks.begin(), blanks.end()) - blanks.begin();
  FrontCell erased{' ', kDefaultColors};
  if (erase_fills_background()) {
    set_pen(static_cast<std::uint8_t>(most));
    erased.attribute = static_cast<std::uint16_t>(most);
  } else {
    out_ += caps_.sgr0;
    pen_ = Pen{};
    pen_known_ = true;
    pen_attribute_ = kDefaultColors;
  }
  out_ += caps_.clear;
  std::fill(front_.begin(), front_.end(), erased);
  cursor_row_ = 1;
  cursor_column_ = 1;
  cursor_known_ = true;
  frame_valid_ = true;
}

void Renderer::draw_row(const Frame& frame, int terminal_row) {
  const int row = model_row(terminal_row);
  const int columns = view_columns_;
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
  const bool erase = tail <= last && !caps_.el.empty() && erase_fills_background() &&
                     columns - erase_from + 1 > static_cast<int>(caps_.el.size()) + 1;
  const int draw_last = erase ? erase_from - 1 : last;

  for (int c = first; c <= draw_last; ++c) {
    const Cell wanted = frame.at(row, c);
    if (looks_same(front(terminal_row, c), wanted)) continue;
    // Cells in between that already look right may be cheaper to write
    // again than to move over.
    if (cursor_known_ && cursor_row_ == terminal_row && cursor_column_ < c) {
      std::size_t fill_cost = 0;
      bool fill = true;
      for (int g = cursor_column_; g < c && fill; ++g) {
        const Cell gap = frame.at(row, g);
        fill = pen_draws_like(gap);
        fill_cost += glyphs_[gap.code].size();
      }
      if (fill && fill_cost <= best_move(terminal_row, c).size()) {
        for (int g = cursor_column_; g < c; ++g) put_cell(terminal_row, g, frame.at(row, g));
      }
    }
    put_cell(terminal_row, c, wanted);
  }
  if (erase) {
    move_to(terminal_row, erase_from);
    set_pen(end_cell.attribute);
    out_ += caps_.el;
    for (int c = erase_from; c <= columns; ++c) front(terminal_row, c) = FrontCell{' ', end_cell.attribute};
  }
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

void Renderer::place_cursor(const Frame& frame) {
  const int row = frame.cursor_row - top_ + 1;
  const bool on_terminal = row >= 1 && row <= view_rows_;
  if (!frame.cursor_visible || !on_terminal) {
    if (cursor_visible_ != 0 && !caps_.civis.empty()) out_ += caps_.civis;
    cursor_visible_ = 0;
    return;
  }
  move_to(row, std::min({frame.cursor_column, kScreenColumns, size_.columns}));
  if (cursor_visible_ != 1) {
    out_ += caps_.cnorm;
    cursor_visible_ = 1;
    // The Linux console's cnorm resets the shape.
    if (caps_.linux_cursor) shape_known_ = false;
  }
  const std::string shape = shape_sequence(frame.cursor_shape);
  if (!shape.empty() && (!shape_known_ || shape_sent_ != frame.cursor_shape)) {
    out_ += shape;
    shape_sent_ = frame.cursor_shape;
    shape_known_ = true;
    shape_touched_ = true;
  }
}

void Renderer::present(const Frame& frame) {
  out_.clear();
  if (!taken_over_) {
    out_ += caps_.rmam;
    taken_over_ = true;
  }
  update_viewport(frame);
  // A cursor that is to be hidden goes before anything is drawn.
  const int cursor_row = frame.cursor_row - top_ + 1;
  if ((!frame.cursor_visible || cursor_row < 1 || cursor_row > view_rows_) && cursor_visible_ != 0) {
    out_ += caps_.civis;
    cursor_visible_ = 0;
  }
  if (!frame_valid_) clear_all(frame);
  for (int r = 1; r <= view_rows_; ++r) draw_row(frame, r);
  place_cursor(frame);
  if (bell_pending_) {
    out_ += caps_.bel;
    bell_pending_ = false;
  }
  if (!out_.empty()) device_.write(out_);
  out_.clear();
}

void Renderer::restore(const Frame& frame) {
  present(frame);
  const int row = std::clamp(frame.cursor_row - top_ + 1, 1, view_rows_);
  move_to(row, std::min({frame.cursor_column, kScreenColumns, size_.columns}));
  out_ += caps_.sgr0;
  out_ += caps_.smam;
  if (shape_touched_) out_ += shape_reset();
  out_ += caps_.cnorm;
  device_.write(out_);
  out_.clear();
  taken_over_ = false;
  pen_known_ = false;
  cursor_visible_ = 1;
  shape_known_ = false;
  shape_touched_ = false;
}

void Renderer::invalidate() {
  frame_valid_ = false;
  taken_over_ = false;
  pen_known_ = false;
  cursor_known_ = false;
  cursor_visible_ = -1;
  shape_known_ = false;
}

void Renderer::resize() {
  size_ = device_.size();
  frame_valid_ = false;
  cursor_known_ = false;
}

std::string Renderer::restore_sequence() const { return caps_.sgr0 + caps_.smam + shape_reset() + caps_.cnorm; }

}  // namespace veldrask::host::ansi
