// The one rule that cuts an item out of a text, for typed lines and for the
// bytes collected from a file alike.
#include <algorithm>

#include "input/input.h"

namespace veldrask::input {
namespace {

constexpr char kQuote = 34;
constexpr char kComma = 44;

bool is_passed_over(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Returns line.size() when only blanks, tabs or line feeds remain, so a caller must compare the
// result with the size before indexing.
std::size_t skip_blanks(std::string_view line, std::size_t position) {
  while (position < line.size() && is_passed_over(line[position])) ++position;
  return position;
}

}  // namespace

ScanResult scan_item(std::string_view line, std::size_t start) {
  ScanResult result;
  // The clamp turns a start beyond the end into an empty item with follower kEnd.
  std::size_t position = skip_blanks(line, std::min(start, line.size()));
  if (position < line.size() && line[position] == kQuote) {
    const std::size_t first = position + 1;
    const std::size_t closing = line.find(kQuote, first);
    // Quoted items from a file end here: collect_quoted keeps the opening mark but not the closing
    // one. Blanks at the end stay in the item.
    if (closing == std::string_view::npos) {
      result.item = std::string(line.substr(first));
      result.next = line.size();
      return result;
    }
    result.item = std::string(line.substr(first, closing - first));
    position = skip_blanks(line, closing + 1);
    if (position == line.size()) {
      result.next = line.size();
      return result;
    }
    // The follower is consumed even when it is no comma: `"A" B` gives A, kOther and next 5, just
    // after the B.
    result.follower = line[position] == kComma ? Follower::kComma : Follower::kOther;
    result.next = position + 1;
    return result;
  }

  // A quotation mark past the first character is ordinary text here. For `  AB  ,C`, position is 2
  // and comma 6; trimming brings item_end to 4, so the item is AB and next is 7.
  const std::size_t comma = line.find(kComma, position);
  const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
  std::size_t item_end = end;
  // Trailing blanks go; trailing tabs stay.
  while (item_end > position && line[item_end - 1] == ' ') --item_end;
  result.item = std::string(line.substr(position, item_end - position));
  if (comma == std::string_view::npos) {
    result.next = line.size();
  } else {
    result.follower = Follower::kComma;
    result.next = comma + 1;
  }
  return result;
}

}  // namespace veldrask::input
