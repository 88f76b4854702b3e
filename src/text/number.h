// The pieces of text_to_number, exposed for the tests, the fuzz target and the
// benchmark. Nothing here raises: a failure comes back as an error number,
// and only text_to_number turns it into a NumberedError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "error/numbered_error.h"

namespace veldrask::text::detail {

// The number a text denotes, or the error it would raise (err::kNone for
// none; then `value` is the result).
struct Parsed {
  double value = 0;
  ErrorNumber error = err::kNone;
};

// The whole conversion, with the shortcut for plain short integers.
Parsed parse_number(std::string_view text);
// The same conversion without the shortcut: every decimal number goes through
// the digit scanner and scale_decimal. Used to check that the shortcut never
// changes a result.
Parsed parse_number_general(std::string_view text);

// Decimal scaling limits: e is clamped to this range before scaling.
inline constexpr int kMinDecimalExponent = -346;
inline constexpr int kMaxDecimalExponent = 314;
// At most this many characters of a number are examined.
inline constexpr std::size_t kMaxExamined = 255;
// At most this many significant digits count; later ones count as zeros.
inline constexpr int kSignificantDigits = 18;
// Exponent digits saturate at this value.
inline constexpr int kMaxExponentDigits = 32767;

// m * 10^e formed with a 64-bit significand, rounding to nearest after every
// product: e is first limited to kMinDecimalExponent..kMaxDecimalExponent
// (which changes no finite result for m < 10^18), then m is multiplied by
// 10^(e mod 8), 10^(8 * ((e div 8) mod 8)) and 10^(64 * (e div 64)) in this
// order, skipping factors of 1; a negative e uses the same split of |e| with
// the reciprocal factors.
long double scale_decimal(std::uint64_t m, int e);

// The smallest magnitude that no longer rounds to a finite double:
// 2^1024 - 2^970, halfway between the largest double and 2^1024.
inline constexpr long double kOverflowThreshold = 0x3FFFFFFFFFFFFFp970L;

}  // namespace veldrask::text::detail
