// The text operations and the string-space accounting.
#include "text/text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "error/numbered_error.h"

namespace veldrask::text {

void StringSpace::raise_out_of_space() { raise_error(err::kOutOfStringSpace); }

void raise_overflow() { raise_error(err::kOverflow); }

Text char_from_code(StringSpace& space, int code) {
  if (code < 0 || code > 255) raise_error(err::kIllegalFunctionCall);
  space.require(1);
  return Text(1, static_cast<char>(code));
}

Text substring(StringSpace& space, const Text& text, int position, int length) {
  if (length < 0 || position < 1) raise_error(err::kIllegalFunctionCall);
  const auto from = static_cast<std::size_t>(position) - 1;
  if (from >= text.size()) return Text();
  const std::size_t count = std::min(static_cast<std::size_t>(length), text.size() - from);
  space.require(count);
  return text.substr(from, count);
}

Text concatenate(StringSpace& space, std::string_view a, std::string_view b) {
  const std::size_t length = a.size() + b.size();
  if (length > static_cast<std::size_t>(kMaxTextLength)) raise_error(err::kIllegalFunctionCall);
  space.require(length);
  Text result;
  result.reserve(length);
  result.append(a);
  result.append(b);
  return result;
}

void assign_text(StringSpace& space, Text& variable, std::string_view value) {
  // Charged before anything changes; the copy then allows value to be a
  // view of the variable itself.
  space.change(variable.size(), value.size());
  variable.assign(value.data(), value.size());
}

void assign_text(StringSpace& space, Text& variable, Text&& value) {
  space.change(variable.size(), value.size());
  variable.swap(value);
}

namespace {

// The checks and the charge of a variable about to grow by `added` bytes,
// in their order: 5 past 32767 bytes, then 14 unless the whole new text
// fits beside what the variables hold.
void charge_growth(StringSpace& space, const Text& variable, std::size_t added) {
  const std::size_t length = variable.size() + added;
  if (length > static_cast<std::size_t>(kMaxTextLength)) raise_error(err::kIllegalFunctionCall);
  space.require(length);
  space.change(variable.size(), length);
}

}  // namespace

void append_text(StringSpace& space, Text& variable, std::string_view tail) {
  charge_growth(space, variable, tail.size());
  variable.append(tail);
}

void append_char_from_code(StringSpace& space, Text& variable, int code) {
  if (code < 0 || code > 255) raise_error(err::kIllegalFunctionCall);
  space.require(1);
  charge_growth(space, variable, 1);
  variable.push_back(static_cast<char>(code));
}

Text upper_case(StringSpace& space, std::string_view text) {
  space.require(text.size());
  Text result(text);
  for (char& c : result) c = to_upper(c);
  return result;
}

}  // namespace veldrask::text
