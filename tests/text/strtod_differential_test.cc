// text_to_number against the C library's strtod over many generated decimal
// texts, and against an integer model of the conversion: 18 significant
// digits, then products with the tabulated factors each rounded to a 64-bit
// significand, then one rounding to a double. Where the text's value is a
// double exactly, strtod and text_to_number must agree bit for bit; elsewhere
// the model must explain every difference.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "text/number.h"
#include "text/power_tables.h"
#include "text/text.h"
#include "text_support.h"

namespace veldrask::text {
namespace {

using testing::bits_of;
using testing::describe;

__extension__ using U128 = unsigned __int128;

// sig * 2^exp with the top bit of sig set.
struct Wide {
  std::uint64_t sig;
  int exp;
};

Wide widen(std::uint64_t m) {
  const int shift = std::countl_zero(m);
  return {m << shift, -shift};
}

Wide widen(long double factor) {
  int exponent = 0;
  const long double fraction = std::frexp(factor, &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

// Rounds q * 2^exp + (rest / 2^shift) to nearest even; q < 2^64.
Wide round_product(U128 product, int exp) {
  const int shift = (product >> 127) != 0 ? 64 : 63;
  std::uint64_t q = static_cast<std::uint64_t>(product >> shift);
  const U128 rest = product & ((U128{1} << shift) - 1);
  const U128 half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) {
    if (++q == 0) return {std::uint64_t{1} << 63, exp + shift + 1};
  }
  return {q, exp + shift};
}

Wide times(Wide a, Wide b) { return round_product(static_cast<U128>(a.sig) * b.sig, a.exp + b.exp); }

// The double nearest (ties to even) to w, denormals included; w is below
// the overflow threshold.
double to_double(Wide w) {
  const int top = w.exp + 63;  // w lies in [2^top, 2^(top + 1))
  const int quantum = top >= -1022 ? top - 52 : -1074;
  const int shift = quantum - w.exp;  // at least 11
  if (shift > 64) return 0.0;
  std::uint64_t n = 0;
  std::uint64_t rest = w.sig;
  std::uint64_t half = std::uint64_t{1} << 63;
  if (shift < 64) {
    n = w.sig >> shift;
    rest = w.sig & ((std::uint64_t{1} << shift) - 1);
    half = std::uint64_t{1} << (shift - 1);
  }
  if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  return std::ldexp(static_cast<double>(n), quantum);
}

bool reaches_overflow(Wide w) {
  const Wide threshold = {((std::uint64_t{1} << 54) - 1) << 10, 960};
  return w.exp != threshold.exp ? w.exp > threshold.exp : w.sig >= threshold.sig;
}

// The model of the conversion for the number 0.D * 10^place, D a digit string
// without leading zero. Returns false on overflow.
bool model(const std::string& digits, int place, bool negative, double& out) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < 18; ++i) m = m * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  int e = std::max(-346, std::min(314, place - 18));
  const bool down = e < 0;
  const int a = down ? -e : e;
  Wide x = widen(m);
  if (a % 8 != 0) x = times(x, widen(down ? detail::kInvPow10[a % 8] : detail::kPow10[a % 8]));
  if (a / 8 % 8 != 0) {
    x = times(x, widen(down ? detail::kInvPow10By8[a / 8 % 8] : detail::kPow10By8[a / 8 % 8]));
  }
  if (a / 64 != 0) {
    x = times(x, widen(down ? detail::kInvPow10By64[a / 64] : detail::kPow10By64[a / 64]));
  }
  if (reaches_overflow(x)) return false;
  out = negative ? -to_double(x) : to_double(x);
  return true;
}

class Random {
 public:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
  std::string digits(int count) {
    std::string out(1, static_cast<char>('1' + next() % 9));
    while (static_cast<int>(out.size()) < count) out += static_cast<char>('0' + next() % 10);
    return out;
  }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// A decimal text for 0.D * 10^(point + exponent), point being where the
// decimal point stands in D (0 to D's length, or negative for zeros after it).
struct Generated {
  std::string text;
  std::string digits;
  int place;
  bool negative;
};

Generated make_text(const std::string& digits, int point, int exponent, bool negative, bool write_exponent) {
  std::string text = negative ? "-" : "";
  if (point <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    text += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  if (write_exponent) text.append("e").append(std::to_string(exponent));
  return {text, digits, point + exponent, negative};
}

struct Tally {
  int texts = 0;
  int differ = 0;
  int overflow = 0;
  std::vector<std::string> examples;
};

// Checks one text against the model, and counts how it compares with strtod.
// Returns false when text_to_number and the model disagree.
bool compare_one(const Generated& g, Tally& tally, bool must_match_strtod) {
  double expected = 0;
  const bool finite = model(g.digits, g.place, g.negative, expected);
  const detail::Parsed got = detail::parse_number(g.text);
  ++tally.texts;
  const double reference = std::strtod(g.text.c_str(), nullptr);
  if (!finite) {
    EXPECT_EQ(got.error, err::kOverflow) << g.text;
    ++tally.overflow;
    if (std::isfinite(reference)) ++tally.differ;  // strtod still finds a double
    return got.error == err::kOverflow;
  }
  EXPECT_EQ(got.error, 0) << g.text;
  EXPECT_EQ(bits_of(got.value), bits_of(expected))
      << g.text << ": model " << describe(expected) << ", text_to_number " << describe(got.value);
  if (must_match_strtod) {
    EXPECT_EQ(bits_of(got.value), bits_of(reference))
        << g.text << ": strtod " << describe(reference) << ", text_to_number " << describe(got.value);
  }
  if (bits_of(got.value) != bits_of(reference)) {
    ++tally.differ;
    if (tally.examples.size() < 4) tally.examples.push_back(g.text);
  }
  return got.error == 0 && bits_of(got.value) == bits_of(expected);
}

void report(const char* name, const Tally& t) {
  std::printf("[ strtod   ] %-34s %7d texts, %5d differ from strtod, %5d overflow (error 6)", name, t.texts, t.differ,
              t.overflow);
  for (const std::string& example : t.examples) std::printf(" %s", example.c_str());
  std::printf("\n");
}

TEST(StrtodDifferential, ExactValuesAgreeBitForBit) {
  Random random;
  Tally integers;
  for (std::uint64_t n = 1; n <= 20000; ++n) {
    const std::string d = std::to_string(n);
    if (!compare_one(make_text(d, static_cast<int>(d.size()), 0, false, false), integers, true)) {
      return;
    }
  }
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t n = 1 + random.next() % (std::uint64_t{1} << 53);
    const std::string d = std::to_string(n);
    const int length = static_cast<int>(d.size());
    // The same integer written plainly, with an exponent, or with the point
    // moved and the exponent making up for it.
    const int shift = random.between(0, length);
    const Generated g = i % 3 == 0   ? make_text(d, length, 0, i % 2 == 0, false)
                        : i % 3 == 1 ? make_text(d, length - shift, shift, false, true)
                                     : make_text(d, shift, length - shift, true, true);
    if (!compare_one(g, integers, true)) return;
  }
  report("integers up to 2^53", integers);
  EXPECT_EQ(integers.differ, 0);

  Tally scaled;
  for (int i = 0; i < 60000; ++i) {
    const std::string d = random.digits(random.between(1, 5));
    const int exponent = random.between(0, 11);
    if (std::stod(d) * std::pow(10.0, exponent) > 9007199254740992.0) continue;
    if (!compare_one(make_text(d, static_cast<int>(d.size()), exponent, false, true), scaled, true)) {
      return;
    }
  }
  report("short mantissas, exponents 0..11", scaled);
  EXPECT_EQ(scaled.differ, 0);

  // i / 2^j written out exactly: binary fractions.
  Tally fractions;
  for (int i = 0; i < 60000; ++i) {
    const int j = random.between(1, 16);
    std::uint64_t scaled_value = 1 + random.next() % (std::uint64_t{1} << 20);
    for (int k = 0; k < j; ++k) scaled_value *= 5;  // i * 5^j = i / 2^j * 10^j
    const std::string d = std::to_string(scaled_value);
    const std::size_t zeros = d.find_last_not_of('0');
    const std::string trimmed = d.substr(0, zeros + 1);
    const int point = static_cast<int>(d.size()) - j;
    if (!compare_one(make_text(trimmed, point, 0, i % 2 == 0, false), fractions, true)) return;
  }
  report("binary fractions", fractions);
  EXPECT_EQ(fractions.differ, 0);
}

TEST(StrtodDifferential, OtherValuesFollowTheModel) {
  Random random;
  struct Family {
    const char* name;
    int min_digits, max_digits, min_exponent, max_exponent;
  };
  const Family families[] = {
      {"short mantissas, exponents -25..25", 1, 5, -25, 25},   {"17 digits, exponents -300..300", 17, 17, -300, 300},
      {"19 to 25 digits, exponents -30..30", 19, 25, -30, 30}, {"denormal range", 1, 18, -340, -305},
      {"near the largest double", 16, 18, 290, 310},
  };
  for (const Family& f : families) {
    Tally tally;
    for (int i = 0; i < 40000; ++i) {
      const std::string d = random.digits(random.between(f.min_digits, f.max_digits));
      const int point = random.between(-3, static_cast<int>(d.size()));
      const int exponent = random.between(f.min_exponent, f.max_exponent);
      if (!compare_one(make_text(d, point, exponent, i % 4 == 0, true), tally, false)) return;
    }
    report(f.name, tally);
  }
}

TEST(StrtodDifferential, ModelReproducesHandWorkedRows) {
  // The model against values worked out by hand with exact arithmetic, so
  // that a fault in the model cannot hide one in text_to_number.
  double value = 0;
  ASSERT_TRUE(model("83", 27, false, value));
  EXPECT_EQ(bits_of(value), 0x4585747AB143E354ULL);
  ASSERT_TRUE(model("268724528068460281", -317, false, value));
  EXPECT_EQ(bits_of(value), 0x84CA0ULL);
  ASSERT_TRUE(model("179769313486231580", 309, false, value));
  EXPECT_EQ(bits_of(value), 0x7FEFFFFFFFFFFFFFULL);
  EXPECT_FALSE(model("179769313486231581", 309, false, value));
}

}  // namespace
}  // namespace veldrask::text
