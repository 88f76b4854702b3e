// The one rule that cuts an item out of a text, for typed lines and for the
// bytes collected from a file alike.
#include <algorithm>
#include <utility>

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

// Where the item stands in the line, and what follows it.
struct ItemPlace {
  std::size_t first = 0;
  std::size_t length = 0;
  Follower follower = Follower::kEnd;
  std::size_t next = 0;
};

ItemPlace place_item(std::string_view line, std::size_t start) {
  ItemPlace place;
  std::size_t position = skip_blanks(line, std::min(start, line.size()));
  if (position < line.size() && line[position] == kQuote) {
    place.first = position + 1;
    const std::size_t closing = line.find(kQuote, place.first);
    if (closing == std::string_view::npos) {
      place.length = line.size() - place.first;
      place.next = line.size();
      return place;
    }
    place.length = closing - place.first;
    position = skip_blanks(line, closing + 1);
    if (position == line.size()) {
      place.next = line.size();
      return place;
    }
    place.follower = line[position] == kComma ? Follower::kComma : Follower::kOther;
    place.next = position + 1;
    return place;
  }

  const std::size_t comma = line.find(kComma, position);
  const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
  std::size_t item_end = end;
  // Trailing blanks go; trailing tabs stay.
  while (item_end > position && line[item_end - 1] == ' ') --item_end;
  place.first = position;
  place.length = item_end - position;
  if (comma == std::string_view::npos) {
    place.next = line.size();
  } else {
    place.follower = Follower::kComma;
    place.next = comma + 1;
  }
  return place;
}

}  // namespace

ScanResult scan_item(std::string_view line, std::size_t start) {
  const ItemPlace place = place_item(line, start);
  return {std::string(line.substr(place.first, place.length)), place.follower, place.next};
}

text::Text cut_first_item(std::string&& line) {
  const ItemPlace place = place_item(line, 0);
  // Most items of a palette are their whole line: then neither call is made.
  if (place.first + place.length < line.size()) line.resize(place.first + place.length);
  if (place.first > 0) line.erase(0, place.first);
  return std::move(line);
}

}  // namespace veldrask::input
