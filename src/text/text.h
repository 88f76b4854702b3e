// Texts, numbers and the conversions between them.
//
// A text is a counted byte string of 0 to 32767 bytes, taken byte for byte
// with no code-page conversion. Texts held in the program's variables are
// charged to a StringSpace; building a text that would not fit in it raises
// error 14 "Out of string space". Every failure raises its numbered error
// (error/numbered_error.h) and stores no partial result.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/ascii.h"

namespace veldrask::text {

using Text = std::string;

inline constexpr int kMaxTextLength = 32767;

// The storage that the program's texts live in. The budget is the number of
// bytes that the texts held in variables (assign_text) may occupy together,
// plus the temporaries being built at that moment.
class StringSpace {
 public:
  static constexpr std::size_t kDefaultBudget = 512 * 1024;

  explicit StringSpace(std::size_t budget = kDefaultBudget) : budget_(budget) {}

  // Raises error 14 unless a new text of `length` bytes fits beside what the
  // variables hold now.
  void require(std::size_t length) const {
    if (length > budget_ - used_) raise_out_of_space();
  }
  // Charges the change of a variable's size; raises error 14 (the variable
  // unchanged) when the new size does not fit.
  void change(std::size_t old_length, std::size_t new_length) {
    // old_length is part of used_ when the variable was filled through
    // assign_text; a variable filled otherwise was never charged, and its
    // old length is then released only as far as anything is charged at
    // all.
    const std::size_t others = used_ - std::min(old_length, used_);
    if (new_length > budget_ - others) raise_out_of_space();
    used_ = others + new_length;
  }

  std::size_t used() const { return used_; }
  std::size_t budget() const { return budget_; }

 private:
  [[noreturn]] static void raise_out_of_space();

  std::size_t budget_;
  std::size_t used_ = 0;
};

namespace detail {
// text_to_number without its inline shortcut.
double text_to_number_in_full(std::string_view text);
}  // namespace detail

// The number a text denotes, as a double: leading blanks, tabs and line feeds
// skipped; decimal numbers with blanks ignored inside, at most 18 significant
// digits, "E"/"D" exponents; "&H", "&O" and "&" prefixed numbers; the type
// characters "%", "&", "!" and "#". Raises 6 "Overflow" beyond the double
// range and 13 "Type mismatch" for a type character that does not fit.
// Inline for a text of 1 to 9 digits and nothing else (every component of a
// real palette), which is the whole number it spells in either way.
inline double text_to_number(std::string_view text) {
  if (text.empty() || text.size() > 9) return detail::text_to_number_in_full(text);
  std::uint32_t value = 0;
  for (const char c : text) {
    const std::uint32_t digit = static_cast<unsigned char>(c) - std::uint32_t{'0'};
    if (digit > 9) return detail::text_to_number_in_full(text);
    value = value * 10 + digit;
  }
  return static_cast<double>(value);
}

// Raises 6 "Overflow".
[[noreturn]] void raise_overflow();

// The nearest integer, ties to even; raises 6 "Overflow" outside -32768..32767.
// Inline: the palette reader rounds every position and counter it steps,
// and nearly all of them are whole already, which are their own rounding.
inline std::int16_t round_to_integer(double value) {
  if (value >= -32768.0 && value <= 32767.0) {
    const auto whole = static_cast<std::int16_t>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  // Anything this large (and NaN) is out of range whichever way it rounds.
  if (!(std::fabs(value) < 65536.0)) raise_overflow();
  // The floor, by truncation: exact below 2^31 in magnitude, and with no
  // call into the maths library (which some compilers make for floor).
  double whole = static_cast<double>(static_cast<std::int32_t>(value));
  if (whole > value) whole -= 1.0;
  const double fraction = value - whole;  // exact: |value| < 2^16
  // whole is an integer below 2^16 in magnitude, so its parity is exact.
  if (fraction > 0.5 || (fraction == 0.5 && (static_cast<std::int32_t>(whole) & 1) != 0)) whole += 1.0;
  if (whole < -32768.0 || whole > 32767.0) raise_overflow();
  return static_cast<std::int16_t>(whole);
}

// The one-byte text of a code 0..255; raises 5 for any other code.
Text char_from_code(StringSpace& space, int code);

// At most `length` bytes from 1-based `position` on; the empty text past the
// end. Raises 5 for a negative length or a position below 1.
Text substring(StringSpace& space, const Text& text, int position, int length);

// a followed by b; raises 5 when the result would pass 32767 bytes.
Text concatenate(StringSpace& space, std::string_view a, std::string_view b);

// The variable receives its own copy of the text (charged to the space).
void assign_text(StringSpace& space, Text& variable, std::string_view value);
// The same for a freshly built text, which the variable takes over.
void assign_text(StringSpace& space, Text& variable, Text&& value);
inline void assign_text(StringSpace& space, Text& variable, const char* value) {
  if (*value == '\0') {
    // The empty text always fits: emptying a variable only gives back. Done
    // here, inline, because the palette reader empties three slots for each
    // entry; the general assignment's copy costs several times as much.
    space.change(variable.size(), 0);
    variable.clear();
    return;
  }
  assign_text(space, variable, std::string_view(value));
}
// What assign_text(space, variable, concatenate(space, variable, tail))
// does, with its checks in their order (5 past 32767 bytes, then 14 unless
// the whole new text fits beside what the variables hold), the bytes
// appended in place rather than copied into a new text.
void append_text(StringSpace& space, Text& variable, std::string_view tail);

namespace detail {

[[noreturn]] void raise_illegal_function_call();

// The checks and the charge of a variable about to grow by `added` bytes,
// in their order: 5 past 32767 bytes, then 14 unless the whole new text
// fits beside what the variables hold.
inline void charge_growth(StringSpace& space, const Text& variable, std::size_t added) {
  const std::size_t length = variable.size() + added;
  if (length > static_cast<std::size_t>(kMaxTextLength)) raise_illegal_function_call();
  space.require(length);
  space.change(variable.size(), length);
}

}  // namespace detail

// What append_text(space, variable, char_from_code(space, code)) does, with
// its checks in their order (5 for a code outside 0..255, 14 unless the
// one-byte text fits, then append_text's), without the text in between.
// Inline: the palette reader appends three codes for each entry.
inline void append_char_from_code(StringSpace& space, Text& variable, int code) {
  if (code < 0 || code > 255) detail::raise_illegal_function_call();
  space.require(1);
  detail::charge_growth(space, variable, 1);
  variable.push_back(static_cast<char>(code));
}

// A copy with a..z made capitals; every other byte unchanged.
Text upper_case(StringSpace& space, std::string_view text);

// The capital of a..z and the small letter of A..Z; every other byte as it
// is. Only ASCII letters have a case here: names and texts are bytes.
using host::to_lower;
using host::to_upper;

}  // namespace veldrask::text
