/*
 * Builds the byte strings that move the cursor, choosing between them by length alone. The
 * absolute move made from cup is the starting answer, and the per-axis moves or CR LF replace it
 * only when strictly shorter. The object keeps its own copies of the entry's strings and nothing
 * about where the cursor is, so the caller must pass the true starting cell.
 */
#include "host/ansi/moves.h"

#include <vector>

namespace veldrask::host::ansi {

namespace {

// The shortest of the candidate byte strings; empty when there is none.
std::string shortest(const std::vector<std::string>& options) {
  std::string best;
  bool found = false;
  for (const std::string& option : options) {
    // A tie keeps the earlier option, so the order in which between() lists its candidates settles
    // equal lengths.
    if (!found || option.size() < best.size()) best = option;
    found = true;
  }
  return best;
}

// A move of its own: the entry has it and it holds no line feed.
bool usable(const std::string& move) { return !move.empty() && move.find('\n') == std::string::npos; }

}  // namespace

Moves::Moves(const Capabilities& caps, ParameterEngine parameters)
    : cup_(caps.cup),
      cuu1_(caps.cuu1),
      cud1_(caps.cud1),
      cuf1_(caps.cuf1),
      cub1_(caps.cub1),
      cuu_(caps.cuu),
      cud_(caps.cud),
      cuf_(caps.cuf),
      cub_(caps.cub),
      hpa_(caps.hpa),
      vpa_(caps.vpa),
      cr_(caps.cr),
      parameters_(std::move(parameters)) {}

// Cells count from 1 but the parameters from 0: row 1, column 1 is passed as 0, 0.
std::string Moves::to(int row, int column) const { return apply_parameters(parameters_, cup_, row - 1, column - 1); }

std::string Moves::between(int from_row, int from_column, int row, int column, int terminal_rows) const {
  std::string best = to(row, column);
  auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  std::vector<std::string> vertical;
  const int dr = row - from_row;
  if (dr != 0) {
    if (dr == -1 && usable(cuu1_)) vertical.push_back(cuu1_);
    if (dr == 1 && usable(cud1_)) vertical.push_back(cud1_);
    // The count passed is positive: from row 10 to row 7, dr is -3 and cuu gets 3.
    if (dr < 0 && !cuu_.empty()) vertical.push_back(apply_parameters(parameters_, cuu_, -dr));
    if (dr > 0 && !cud_.empty()) vertical.push_back(apply_parameters(parameters_, cud_, dr));
    if (!vpa_.empty()) vertical.push_back(apply_parameters(parameters_, vpa_, row - 1));
  }
  std::vector<std::string> horizontal;
  const int dc = column - from_column;
  if (dc != 0) {
    if (column == 1 && !cr_.empty()) horizontal.push_back(cr_);
    if (dc == -1 && usable(cub1_)) horizontal.push_back(cub1_);
    if (dc == 1 && usable(cuf1_)) horizontal.push_back(cuf1_);
    if (dc < 0 && !cub_.empty()) horizontal.push_back(apply_parameters(parameters_, cub_, -dc));
    if (dc > 0 && !cuf_.empty()) horizontal.push_back(apply_parameters(parameters_, cuf_, dc));
    if (!hpa_.empty()) horizontal.push_back(apply_parameters(parameters_, hpa_, column - 1));
  }
  // A move along one axis needs one of that axis's moves, when it has any.
  const bool vertical_ok = dr == 0 || !vertical.empty();
  const bool horizontal_ok = dc == 0 || !horizontal.empty();
  // When neither axis changes, both lists are empty and the answer is the empty string. An axis
  // that changes but has no move must rule the pair out, or the joined string would leave the
  // cursor in the wrong row or column.
  if (vertical_ok && horizontal_ok) consider(shortest(vertical) + shortest(horizontal));
  if (column == 1 && dr == 1 && row <= terminal_rows) consider("\r\n");
  return best;
}

}  // namespace veldrask::host::ansi
