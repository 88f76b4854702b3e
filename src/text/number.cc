// text_to_number: the decimal scanner, the scaling by tabulated powers of ten
// and the "&H" / "&O" prefixed numbers.
#include "text/number.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "error/numbered_error.h"
#include "text/power_tables.h"
#include "text/text.h"

namespace veldrask::text {
namespace detail {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the decimal conversion needs a long double with a 64-bit significand");

constexpr int kEnd = -1;

// Skipped before a number of either kind.
constexpr bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Ignored anywhere inside a decimal number.
constexpr bool is_inner_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_type_char(int c) { return c == '%' || c == '&' || c == '!' || c == '#'; }
constexpr bool is_exponent_letter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

constexpr std::uint64_t kPowersOfTen[kSignificantDigits + 1] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

// Reads the characters of a decimal number, passing over the blanks that may
// stand anywhere inside it.
class DecimalCursor {
 public:
  explicit DecimalCursor(std::string_view window) : window_(window) {}

  // The next character that is not a blank (as an unsigned byte), or kEnd.
  int peek() {
    while (pos_ < window_.size() && is_inner_blank(window_[pos_])) ++pos_;
    return pos_ < window_.size() ? static_cast<unsigned char>(window_[pos_]) : kEnd;
  }
  void take() { ++pos_; }

 private:
  std::string_view window_;
  std::size_t pos_ = 0;
};

// Checks a "%" or "&" type character against the number it follows.
bool fits_type(int type, bool whole, double value) {
  if (type == '%') return whole && value >= -32768.0 && value <= 32767.0;
  if (type == '&') return whole && value >= -2147483648.0 && value <= 2147483647.0;
  return true;
}

// The mantissa of a decimal number: its significand digits collected into
// `digits`, and the number of places the decimal point stands after the
// first significant digit.
struct Mantissa {
  std::uint64_t digits = 0;
  int significant = 0;
  int point_place = 0;
  bool any_digit = false;
  bool started = false;  // a significant digit was met
  bool point = false;
};

bool take_sign(DecimalCursor& in) {
  const int c = in.peek();
  if (c != '+' && c != '-') return false;
  in.take();
  return c == '-';
}

Mantissa read_mantissa(DecimalCursor& in) {
  Mantissa m;
  for (;;) {
    const int c = in.peek();
    if (is_digit(c)) {
      in.take();
      m.any_digit = true;
      if (c != '0' || m.started) {
        m.started = true;
        if (m.significant < kSignificantDigits) {
          m.digits = m.digits * 10 + static_cast<unsigned>(c - '0');
          ++m.significant;
        }
        if (!m.point) ++m.point_place;
      } else if (m.point) {
        --m.point_place;  // a zero between the point and the first significant digit
      }
    } else if (c == '.' && !m.point) {
      in.take();
      m.point = true;
    } else {
      return m;
    }
  }
}

// The exponent after its letter (the letter alone makes one of 0).
int read_exponent(DecimalCursor& in) {
  const bool negative = take_sign(in);
  int exponent = 0;
  for (int c; is_digit(c = in.peek());) {
    in.take();
    exponent = std::min(exponent * 10 + (c - '0'), kMaxExponentDigits);
  }
  return negative ? -exponent : exponent;
}

// A decimal number, read from the characters examined (blanks ignored).
Parsed parse_decimal(std::string_view window) {
  DecimalCursor in(window);
  const bool negative = take_sign(in);
  Mantissa m = read_mantissa(in);
  bool exponent_letter = false;
  int exponent = 0;
  if (is_exponent_letter(in.peek())) {
    in.take();
    exponent_letter = true;
    exponent = read_exponent(in);
  }
  int type = in.peek();
  if (!is_type_char(type)) type = 0;

  Parsed result;
  if (m.started) {
    m.digits *= kPowersOfTen[kSignificantDigits - m.significant];
    const long double product = scale_decimal(m.digits, m.point_place + exponent - kSignificantDigits);
    if (product >= kOverflowThreshold) return {0, err::kOverflow};
    const double magnitude = static_cast<double>(product);
    result.value = negative ? -magnitude : magnitude;
  }
  if (!fits_type(type, m.any_digit && !m.point && !exponent_letter, result.value)) {
    return {0, err::kTypeMismatch};
  }
  return result;
}

int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') {
    const int d = c - '0';
    return d < static_cast<int>(base) ? d : -1;
  }
  if (base == 16) {
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  }
  return -1;
}

// A prefixed number; `after_amp` is the text after the "&". No blanks are
// skipped here.
Parsed parse_prefixed(std::string_view after_amp) {
  unsigned base = 8;
  std::size_t start = 0;
  if (!after_amp.empty()) {
    const char letter = after_amp[0];
    if (letter == 'H' || letter == 'h') {
      base = 16;
      start = 1;
    } else if (letter == 'O' || letter == 'o') {
      start = 1;
    }
  }
  const std::string_view window = after_amp.substr(start, kMaxExamined);

  std::size_t p = 0;
  bool negative = false;
  if (p < window.size() && (window[p] == '+' || window[p] == '-')) {
    negative = window[p] == '-';
    ++p;
  }
  // The digits as an unsigned 32-bit number; digits beyond 32 bits keep the
  // low 32 bits and are remembered for the type characters.
  std::uint32_t digits = 0;
  bool any_digit = false;
  bool too_long = false;
  for (; p < window.size(); ++p) {
    const int d = digit_value(window[p], base);
    if (d < 0) break;
    any_digit = true;
    if (digits > (std::numeric_limits<std::uint32_t>::max() - static_cast<unsigned>(d)) / base) {
      too_long = true;
    }
    digits = digits * base + static_cast<unsigned>(d);
  }
  const int type = p < window.size() ? window[p] : 0;

  if (type == '&') {
    // The 16-bit reading is not applied: the value must fit 32 signed bits.
    if (!any_digit || too_long) return {0, err::kTypeMismatch};
    const std::int64_t exact = negative ? -static_cast<std::int64_t>(digits) : digits;
    if (exact < std::numeric_limits<std::int32_t>::min() || exact > std::numeric_limits<std::int32_t>::max()) {
      return {0, err::kTypeMismatch};
    }
    return {static_cast<double>(exact), err::kNone};
  }

  const std::uint32_t bits = negative ? 0U - digits : digits;
  // 0..65535 is read as a signed 16-bit number, anything else as 32 bits.
  const std::int32_t reading = bits <= 0xFFFFU ? static_cast<std::int16_t>(bits) : static_cast<std::int32_t>(bits);
  if (type == '%' && (!any_digit || too_long || reading < -32768 || reading > 32767)) {
    return {0, err::kTypeMismatch};
  }
  return {static_cast<double>(reading), err::kNone};
}

std::size_t skip_leading_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_leading_blank(text[i])) ++i;
  return i;
}

}  // namespace

long double scale_decimal(std::uint64_t m, int e) {
  e = std::clamp(e, kMinDecimalExponent, kMaxDecimalExponent);
  const bool down = e < 0;
  const unsigned a = static_cast<unsigned>(down ? -e : e);
  const long double* const units = down ? kInvPow10 : kPow10;
  const long double* const eights = down ? kInvPow10By8 : kPow10By8;
  const long double* const sixty_fours = down ? kInvPow10By64 : kPow10By64;

  // Each product is rounded to the 64-bit significand before the next one.
  long double x = static_cast<long double>(m);
  if (a % 8 != 0) x *= units[a % 8];
  if ((a / 8) % 8 != 0) x *= eights[(a / 8) % 8];
  if (a / 64 != 0) x *= sixty_fours[a / 64];
  return x;
}

Parsed parse_number_general(std::string_view text) {
  const std::size_t start = skip_leading_blanks(text);
  if (start < text.size() && text[start] == '&') return parse_prefixed(text.substr(start + 1));
  return parse_decimal(text.substr(start, kMaxExamined));
}

Parsed parse_number(std::string_view text) {
  // Shortcut for the common component: nothing but 1 to 15 digits after the
  // leading blanks. Such a number is below 2^53, so its double is the integer
  // itself, which is what the general path yields for it too.
  const std::size_t start = skip_leading_blanks(text);
  const std::size_t length = text.size() - start;
  if (length >= 1 && length <= 15) {
    std::uint64_t value = 0;
    std::size_t i = start;
    for (; i < text.size(); ++i) {
      const unsigned d = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
      if (d > 9) break;
      value = value * 10 + d;
    }
    if (i == text.size()) return {static_cast<double>(value), err::kNone};
  }
  return parse_number_general(text);
}

}  // namespace detail

double detail::text_to_number_in_full(std::string_view text) {
  const detail::Parsed parsed = detail::parse_number(text);
  if (parsed.error != 0) raise_error(parsed.error);
  return parsed.value;
}

}  // namespace veldrask::text
