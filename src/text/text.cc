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

void append_text(StringSpace& space, Text& variable, std::string_view tail) {
  const std::size_t length = variable.size() + tail.size();
  if (length > static_cast<std::size_t>(kMaxTextLength)) raise_error(err::kIllegalFunctionCall);
  space.require(length);
  space.change(variable.size(), length);
  variable.append(tail);
}

void append_char_from_code(StringSpace& space, Text& variable, int code) {
  if (code < 0 || code > 255) raise_error(err::kIllegalFunctionCall);
  space.require(1);
  const char byte = static_cast<char>(code);
  append_text(space, variable, std::string_view(&byte, 1));
}

Text upper_case(StringSpace& space, std::string_view text) {
  space.require(text.size());
  Text result(text);
  for (char& c : result) c = to_upper(c);
  return result;
}

}  // namespace veldrask::text
