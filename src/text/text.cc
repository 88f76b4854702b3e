// The text operations and the string-space accounting.
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "error/numbered_error.h"

namespace veldrask::text {

void StringSpace::require(std::size_t length) const {
  if (length > budget_ - used_) raise_error(err::kOutOfStringSpace);
}

void StringSpace::change(std::size_t old_length, std::size_t new_length) {
  // old_length is part of used_ when the variable was filled through
  // assign_text; a variable filled otherwise was never charged, and its old
  // length is then released only as far as anything is charged at all.
  const std::size_t others = used_ - std::min(old_length, used_);
  if (new_length > budget_ - others) raise_error(err::kOutOfStringSpace);
  used_ = others + new_length;
}

std::int16_t round_to_integer(double value) {
  // Anything this large (and NaN) is out of range whichever way it rounds.
  if (!(std::fabs(value) < 65536.0)) raise_error(err::kOverflow);
  double whole = std::floor(value);
  const double fraction = value - whole;  // exact: |value| < 2^16
  // whole is an integer below 2^16 in magnitude, so its parity is exact.
  if (fraction > 0.5 || (fraction == 0.5 && (static_cast<std::int32_t>(whole) & 1) != 0)) whole += 1.0;
  if (whole < -32768.0 || whole > 32767.0) raise_error(err::kOverflow);
  return static_cast<std::int16_t>(whole);
}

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
  // The copy is made first: value may be a view of the variable itself.
  assign_text(space, variable, Text(value));
}

void assign_text(StringSpace& space, Text& variable, Text&& value) {
  space.change(variable.size(), value.size());
  variable.swap(value);
}

Text upper_case(StringSpace& space, std::string_view text) {
  space.require(text.size());
  Text result(text);
  for (char& c : result) c = to_upper(c);
  return result;
}

}  // namespace veldrask::text
