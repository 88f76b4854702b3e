// The powers of ten must be the exact values rounded to nearest with a 64-bit
// significand. Checked here against exact integer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "text/power_tables.h"

namespace veldrask::text::detail {
namespace {

// A non-negative integer of any size, 32 bits per limb, least significant
// first.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    // Both halves go in low limb first; trim then drops a zero high half, so 5 is stored as {5}
    // and 0 as {0}.
    limbs_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    trim();
  }

  static BigNumber power_of_ten(int n) {
    BigNumber result(1);
    for (int i = 0; i < n; ++i) result.multiply(10);
    return result;
  }
  static BigNumber power_of_two(int n) {
    BigNumber result(1);
    result.shift_left(n);
    return result;
  }

  // Adds in place, stopping as soon as the carry dies out. 0xFFFFFFFF + 1 leaves {0} with carry 1,
  // which becomes a new top limb: {0, 1}.
  void add(std::uint32_t value) {
    std::uint64_t carry = value;
    for (std::size_t i = 0; i < limbs_.size() && carry != 0; ++i) {
      const std::uint64_t sum = static_cast<std::uint64_t>(limbs_[i]) + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) = (2^32 - 1) * 2^32, below 2^64.
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }

  void multiply(const BigNumber& other) {
    std::vector<std::uint32_t> out(limbs_.size() + other.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
        // Largest case: (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, so product, earlier sum and
        // carry just fit.
        const std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) * other.limbs_[j] + out[i + j] + carry;
        out[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      // Still 0 here, since earlier rows reached at most index i - 1 + other.limbs_.size(), so
      // adding the carry cannot wrap.
      out[i + other.limbs_.size()] += static_cast<std::uint32_t>(carry);
    }
    limbs_ = std::move(out);
    trim();
  }

  // Splits the shift into whole limbs and a remainder: 35 bits put one zero limb at the low end,
  // then shift the rest by 3. bits must not be negative.
  void shift_left(int bits) {
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    limbs_.insert(limbs_.begin(), whole, 0);
    // With part 0 the right shift below would be by 32, the full width of a limb, which is
    // undefined.
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = whole; i < limbs_.size(); ++i) {
        const std::uint32_t next = limbs_[i] >> (32 - part);
        limbs_[i] = (limbs_[i] << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    trim();
  }

  // Deciding by size first works because trim leaves no zero limbs on top; equal sizes are settled
  // by the highest limb that differs.
  friend int compare(const BigNumber& a, const BigNumber& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void trim() {
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// A factor as significand * 2^exponent, the significand with its top bit set.
struct Split {
  std::uint64_t significand;
  int exponent;
};

// frexp gives a fraction in [0.5, 1), so scaling by 2^64 lands in [2^63, 2^64) and fits. 10 =
// 0.625 * 2^4 becomes 0xA000000000000000 with exponent -60.
Split split(long double factor) {
  int exponent = 0;
  const long double fraction = std::frexp(factor, &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

// (2s - 1) * 2^x < 2 * 10^n < (2s + 1) * 2^x: the factor is within half a unit
// of its last place of 10^n (no tie can occur).
::testing::AssertionResult rounds_ten_to_the(long double factor, int n) {
  const Split s = split(factor);
  if (s.significand >> 63 != 1) return ::testing::AssertionFailure() << "not normalized";
  BigNumber low(s.significand - 1);  // 2s - 1 = 2(s - 1) + 1
  low.shift_left(1);
  low.add(1);
  BigNumber high(s.significand);
  high.shift_left(1);
  high.add(1);
  BigNumber target(2);
  if (n >= 0) {
    target.multiply(BigNumber::power_of_ten(n));
    // A negative exponent would make the bounds fractions, so its power of two goes to the target
    // instead. For n = 1, s = 10 * 2^60 and x = -60: the target is 20 * 2^60 = 2s, strictly
    // between 2s - 1 and 2s + 1.
    if (s.exponent >= 0) {
      low.shift_left(s.exponent);
      high.shift_left(s.exponent);
    } else {
      target.shift_left(-s.exponent);
    }
  } else {
    // 2 * 10^n < (2s + 1) * 2^x  <=>  2^(1 - x) < (2s + 1) * 10^-n, x < 0 here.
    if (s.exponent >= 0) return ::testing::AssertionFailure() << "reciprocal of wrong size";
    // For n = -1, x = -67: 2^68 is compared with (2s - 1) * 10 and (2s + 1) * 10.
    target = BigNumber::power_of_two(1 - s.exponent);
    low.multiply(BigNumber::power_of_ten(-n));
    high.multiply(BigNumber::power_of_ten(-n));
  }
  if (compare(low, target) < 0 && compare(target, high) < 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "10^" << n << " is not the nearest 64-bit value";
}

TEST(PowerTables, EachFactorIsTheNearest64BitValue) {
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("index " + std::to_string(i));
    if (i == 0) {
      EXPECT_EQ(kPow10[0], 1.0L);
      EXPECT_EQ(kPow10By8[0], 1.0L);
      EXPECT_EQ(kInvPow10[0], 1.0L);
      EXPECT_EQ(kInvPow10By8[0], 1.0L);
      continue;
    }
    EXPECT_TRUE(rounds_ten_to_the(kPow10[i], i));
    EXPECT_TRUE(rounds_ten_to_the(kInvPow10[i], -i));
    EXPECT_TRUE(rounds_ten_to_the(kPow10By8[i], 8 * i));
    EXPECT_TRUE(rounds_ten_to_the(kInvPow10By8[i], -8 * i));
  }
  EXPECT_EQ(kPow10By64[0], 1.0L);
  EXPECT_EQ(kInvPow10By64[0], 1.0L);
  for (int i = 1; i < 6; ++i) {
    SCOPED_TRACE("index " + std::to_string(i));
    EXPECT_TRUE(rounds_ten_to_the(kPow10By64[i], 64 * i));
    EXPECT_TRUE(rounds_ten_to_the(kInvPow10By64[i], -64 * i));
  }
}

TEST(PowerTables, CheckCatchesAFactorOneUnitOff) {
  // The check itself must refuse a neighbour of the right value.
  EXPECT_FALSE(rounds_ten_to_the(std::nextafter(kPow10By64[5], 0.0L), 320));
  // Above the right value, where the line before went below, so that both the lower and the upper
  // bound are seen to refuse.
  EXPECT_FALSE(rounds_ten_to_the(std::nextafter(kInvPow10[1], 1.0L), -1));
  EXPECT_FALSE(rounds_ten_to_the(kPow10By8[3], 25));
}

}  // namespace
}  // namespace veldrask::text::detail
