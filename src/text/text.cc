// The text operations and the string-space accounting.
#include "text/text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "error/numbered_error.h"

namespace veldrask::text {

void StringSpace::raise_out_of_space() { raise_error(err::kOutOfStringSpace); }

void raise_overflow() { raise_error(err::kOverflow); }

void detail::raise_illegal_function_call() { raise_error(err::kIllegalFunctionCall); }

Text char_from_code(StringSpace& space, int code) {
  if (code < 0 || code > 255) raise_error(err::kIllegalFunctionCall);
  space.require(1);
  return Text(1, static_cast<char>(code));
}

Text substring(StringSpace& space, const Text& text, int position, int length) {
  if (length < 0 || position < 1) raise_error(err::kIllegalFunctionCall);
  // The range check comes first, so this cannot wrap below zero; position 1 becomes offset 0.
  const auto from = static_cast<std::size_t>(position) - 1;
  if (from >= text.size()) return Text();
  // For a 5-byte text, position 4 and length 10 give offset 3 and a count of 2, so only the bytes
  // really copied are checked against the space.
  const std::size_t count = std::min(static_cast<std::size_t>(length), text.size() - from);
  space.require(count);
  return text.substr(from, count);
}

Text concatenate(StringSpace& space, std::string_view a, std::string_view b) {
  const std::size_t length = a.size() + b.size();
  if (length > static_cast<std::size_t>(kMaxTextLength)) raise_error(err::kIllegalFunctionCall);
  // This only checks for room; nothing is charged until the result is assigned to a variable.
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
  // Both sizes must be read before the swap exchanges them; if this raises, neither text has
  // changed.
  space.change(variable.size(), value.size());
  variable.swap(value);
}

void append_text(StringSpace& space, Text& variable, std::string_view tail) {
  // The old and new texts must fit side by side: growing 100 bytes by 10 needs 110 free, though
  // used() rises by only 10.
  detail::charge_growth(space, variable, tail.size());
  variable.append(tail);
}

Text upper_case(StringSpace& space, std::string_view text) {
  space.require(text.size());
  Text result(text);
  for (char& c : result) c = to_upper(c);
  return result;
}

}  // namespace veldrask::text
