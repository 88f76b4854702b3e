#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "text/number.h"
#include "text/text.h"
#include "text_support.h"

namespace veldrask::text {
namespace {

using testing::describe;
using testing::error_of;
using testing::escape;
using testing::from_bits;

// One conversion: the text, the double it gives (compared bit for bit, so
// -0 and +0 differ) or the error it raises.
struct Row {
  std::string text;
  double value;
  int error = 0;
};

std::string repeat(std::size_t count, char c) { return std::string(count, c); }

void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    double got = 0;
    const int error = error_of([&] { got = text_to_number(row.text); });
    if (row.error != 0) {
      EXPECT_EQ(error, row.error) << escape(row.text) << " gave " << describe(got);
      continue;
    }
    EXPECT_EQ(error, 0) << escape(row.text) << " raised " << error;
    EXPECT_EQ(testing::bits_of(got), testing::bits_of(row.value))
        << escape(row.text) << ": expected " << describe(row.value) << ", got " << describe(got);
  }
}

constexpr int kOverflow = err::kOverflow;
constexpr int kTypeMismatch = err::kTypeMismatch;

TEST(TextToNumber, DecimalSyntax) {
  check_rows({
      {"", 0.0},
      {"   ", 0.0},
      {"abc", 0.0},
      {"12abc", 12.0},
      {" - 1 2 . 5 ", -12.5},
      {"1,5", 1.0},
      {"1.2.3", 1.2},
      {".5", 0.5},
      {"5.", 5.0},
      {"-0", 0.0},
      {"-0.000e7", 0.0},
      {"007", 7.0},
      {"1e3", 1000.0},
      {"1D3", 1000.0},
      {"1d-3", 0.001},
      {"1E+02", 100.0},
      {"1e", 1.0},
      {"1E+", 1.0},
      {"e5", 0.0},
      {"12-3", 12.0},
      {"0x10", 0.0},
      {"+5", 5.0},
      {"--5", 0.0},
      {"-.5", -0.5},
      {".", 0.0},
      {"-", 0.0},
      {"1e2.5", 100.0},
      {"1e2e3", 100.0},
      {"1e+-2", 1.0},
      // Leading spaces, tabs and line feeds are skipped; inside the number
      // carriage returns are ignored too.
      {"\t\n 42", 42.0},
      {"\r42", 42.0},
      {"4\r\n2\t7", 427.0},
      {"1 e - 2", 0.01},
      // Every byte other than the number's own characters ends it.
      {std::string("5\0"
                   "6",
                   3),
       5.0},
      {"5\xFD", 5.0},
      {"9\xB2", 9.0},
  });
}

TEST(TextToNumber, PaletteComponents) {
  // Component texts as the palette reader hands them over, then rounded and
  // made a byte as the reader does.
  struct Component {
    std::string text;
    int byte_or_error;  // 0..255, or -error
  };
  const std::vector<Component> components = {
      {"255", 0xFF},       {"0", 0x00},    {"128", 0x80}, {"", 0x00},         {"12.5", 0x0C}, {"7.5", 0x08},
      {"0.5", 0x00},       {"1e2", 0x64},  {"+5", 0x05},  {"007", 0x07},      {"9x", 0x09},   {"2;3", 0x02},
      {"abc", 0x00},       {"-0.4", 0x00}, {"5%", 0x05},  {"255.4999", 0xFF}, {"256", -5},    {"-0.6", -5},
      {"-1", -5},          {"255.5", -5},  {"32768", -6}, {"40000", -6},      {"1E400", -6},  {"5.0%", -13},
      {"255\t0\t128", -6},  // tabs do not separate: one seven-digit number
  };
  for (const Component& c : components) {
    StringSpace space;
    Text byte;
    const int error = error_of([&] { byte = char_from_code(space, round_to_integer(text_to_number(c.text))); });
    if (c.byte_or_error < 0) {
      EXPECT_EQ(error, -c.byte_or_error) << escape(c.text);
    } else {
      ASSERT_EQ(error, 0) << escape(c.text);
      EXPECT_EQ(byte, Text(1, static_cast<char>(c.byte_or_error))) << escape(c.text);
    }
  }
  EXPECT_EQ(text_to_number("255\t0\t128"), 2550128.0);
}

TEST(TextToNumber, RangeLimits) {
  const double largest = std::numeric_limits<double>::max();
  const double smallest_denormal = std::numeric_limits<double>::denorm_min();
  check_rows({
      {"1E400", 0, kOverflow},
      {"-1E400", 0, kOverflow},
      {"1E-400", 0.0},
      {"-1E-400", -0.0},  // the sign is applied to the rounded magnitude
      {"1e308", 1e308},
      {"1e309", 0, kOverflow},
      {"1.7976931348623157e308", largest},
      {"-1.7976931348623157e308", -largest},
      // The overflow threshold lies between ...23158 and ...23159 (2^1024 -
      // 2^970 = 1.797693134862315807937...e308).
      {"1.79769313486231580e308", largest},
      {"1.79769313486231581e308", 0, kOverflow},
      {"-1.79769313486231581e308", 0, kOverflow},
      // The 19th digit counts as zero, so this stays below the threshold
      // although the full text lies above it.
      {"1.797693134862315808e308", largest},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"4.9406564584124654e-324", smallest_denormal},
      {"3e-324", smallest_denormal},
      {"2e-324", 0.0},
      // Half the smallest denormal is 2.4703282292062327209e-324.
      {"2.47032822920623273e-324", smallest_denormal},
      {"2.47032822920623272e-324", 0.0},
      {"2.470328229206232721e-324", 0.0},  // 19th digit counts as zero
      {"4e-320", from_bits(0x1FA0)},
  });
}

TEST(TextToNumber, SignificantDigitsAndExponents) {
  check_rows({
      // 2^53 + 1 = 9007199254740993 lies halfway between two doubles. With 18
      // significant digits the digit after it decides; a 19th or 21st digit
      // counts as zero and the halfway value goes to the even neighbour.
      {"9007199254740993.01", from_bits(0x4340000000000001)},
      {"9007199254740993.001", from_bits(0x4340000000000000)},
      {"9007199254740993.00001", from_bits(0x4340000000000000)},
      {"9007199254740993", from_bits(0x4340000000000000)},
      // Digits past the 18th still move the decimal point.
      {"1234567890123456789012", from_bits(0x4450BB448EC2F608)},
      {"0.000000000000000000001234567890123456789", 1.23456789012345678e-21},
      // Exponents past the clamp, and exponent digits past 32767, which
      // count as 32767 rather than wrapping round.
      {"1e314", 0, kOverflow},
      {"1e-346", 0.0},
      {"1e32767", 0, kOverflow},
      {"1e-32767", 0.0},
      {"1e65536", 0, kOverflow},
      {"1e-65536", 0.0},
      {"1e4294967297", 0, kOverflow},
      {"0e99999", 0.0},
      {"0.0e99999%", 0, kTypeMismatch},
      // A long mantissa makes up for an exponent beyond the range.
      {"1" + repeat(240, '0') + "e-300", 1e-60},
      // ...but only while the exponent is among the characters examined:
      // here the 255th character is the "0" of "-30".
      {"1" + repeat(250, '0') + "e-300", 1e220},
      {"0." + repeat(199, '0') + "1e300", 1e100},
      {"1" + repeat(100, '0') + "e-400", 1e-300},
  });
}

TEST(TextToNumber, RoundingAsTheFactorsGive) {
  // Results that differ from the correctly rounded double in the last bit,
  // worked out with exact rational arithmetic from the rounded factors: the
  // product rounded to 64 bits after each factor, then to a double.
  check_rows({
      // 83e25: 830000000000000000 * 10 * 10^8; the last product needs 65
      // bits, and its 64-bit rounding then lands on a double halfway point.
      {"83e25", from_bits(0x4585747AB143E354)},
      // 1207e-5: times the rounded 10^-3 and 10^-16.
      {"1207e-5", from_bits(0x3F88B827FA1A0CF1)},
      {"291e-13", from_bits(0x3DBFFEEBFC8B81B6)},
      {"1227e-21", from_bits(0x3C36A257FB0D0099)},
      // Denormals: the 64-bit product is rounded once more to the denormal.
      {"2.68724528068460281e-318", from_bits(0x84CA0)},
      {"7.49895307586073211e-319", from_bits(0x250E4)},
  });
}

TEST(TextToNumber, CharactersExamined) {
  check_rows({
      // 255 characters from the first one after the leading blanks.
      {repeat(254, '0') + "1", 1.0},
      {repeat(255, '0') + "1", 0.0},
      {repeat(300, ' ') + repeat(254, '0') + "7", 7.0},
      {"1" + repeat(253, ' ') + "2", 12.0},
      {"1" + repeat(254, ' ') + "2", 1.0},
      {"1e" + repeat(252, ' ') + "5", 1e5},
      {"1e" + repeat(253, ' ') + "5", 1.0},
      // A carriage return is not skipped in front, so it counts.
      {"\r" + repeat(253, '0') + "1", 1.0},
      {"\r" + repeat(254, '0') + "1", 0.0},
      // The type character, too, must be among them.
      {"1.5" + repeat(251, ' ') + "%", 0, kTypeMismatch},
      {"1.5" + repeat(252, ' ') + "%", 1.5},
      // 255 digits of a 309-digit number.
      {"1" + repeat(308, '0'), 1e254},
      // Prefixed numbers: counted from the character after the prefix.
      {"&H" + repeat(254, '0') + "F", 15.0},
      {"&H" + repeat(255, '0') + "F", 0.0},
      {"&" + repeat(254, '0') + "7", 7.0},
      {"&" + repeat(255, '0') + "7", 0.0},
  });
}

TEST(TextToNumber, TypeCharacters) {
  check_rows({
      {"5%", 5.0},
      {"-32768%", -32768.0},
      {"32767%", 32767.0},
      {"0%", 0.0},
      {"-0%", 0.0},
      {"007%", 7.0},
      {repeat(30, '0') + "5%", 5.0},
      {"5 %", 5.0},
      {"5%%", 5.0},
      {"5 % 9", 5.0},
      {"32768%", 0, kTypeMismatch},
      {"-32769%", 0, kTypeMismatch},
      {"40000%", 0, kTypeMismatch},
      {"40000 %", 0, kTypeMismatch},
      {"5.0%", 0, kTypeMismatch},
      {"5.%", 0, kTypeMismatch},
      {"5e0%", 0, kTypeMismatch},
      {"5e%", 0, kTypeMismatch},
      {"%", 0, kTypeMismatch},
      {"-%", 0, kTypeMismatch},
      {".%", 0, kTypeMismatch},
      {"e%", 0, kTypeMismatch},
      {"40000&", 40000.0},
      {"2147483647&", 2147483647.0},
      {"-2147483648&", -2147483648.0},
      {"2147483648&", 0, kTypeMismatch},
      {"-2147483649&", 0, kTypeMismatch},
      {"5.5&", 0, kTypeMismatch},
      {"-&", 0, kTypeMismatch},
      {"7!", 7.0},
      {"7#", 7.0},
      {"12.5#", 12.5},
      {"1e3!", 1000.0},
      {"!", 0.0},
      {"#", 0.0},
      {"9$", 9.0},
      // The range is checked before the type character.
      {"1e400%", 0, kOverflow},
      {"1e400!", 0, kOverflow},
  });
}

TEST(TextToNumber, PrefixedNumbers) {
  check_rows({
      {"&HFF", 255.0},
      {"&hff", 255.0},
      {"&HaBc", 2748.0},
      {"&O17", 15.0},
      {"&o17", 15.0},
      {"&17", 15.0},
      {"  &H10", 16.0},
      {"&HFFFF", -1.0},
      {"&H8000", -32768.0},
      {"&H7FFF", 32767.0},
      {"&H10000", 65536.0},
      {"&HFFFFFFFF", -1.0},
      {"&H80000000", -2147483648.0},
      {"&37777777777", -1.0},
      {"&HFFFF&", 65535.0},
      {"&H7FFFFFFF&", 2147483647.0},
      {"&HFFFFFFFF&", 0, kTypeMismatch},
      {"&H80000000&", 0, kTypeMismatch},
      {"&H", 0.0},
      {"&O", 0.0},
      {"&", 0.0},
      {"&H FF", 0.0},
      {"&H1G", 1.0},
      {"&O8", 0.0},
      {"&8", 0.0},
      {"&HFF.5", 255.0},
      {"&HFF %", 255.0},  // no blank is skipped: the "%" is not the number's
      // A sign directly after the prefix negates the unsigned digits.
      {"&H+FF", 255.0},
      {"&H-1", -1.0},
      {"&H-FFFF", -65535.0},
      {"&H-8000", -32768.0},
      {"&O-7", -7.0},
      {"&H-", 0.0},
      {"&H -1", 0.0},
      {"&H-80000000&", -2147483648.0},
      {"&H-80000001&", 0, kTypeMismatch},
      // Type characters after prefixed digits.
      {"&HFFFF%", -1.0},
      {"&H-1%", -1.0},
      {"&H7FFF%", 32767.0},
      {"&H10000%", 0, kTypeMismatch},
      {"&H-FFFF%", 0, kTypeMismatch},
      {"&HFF!", 255.0},
      {"&HFFFF#", -1.0},
      {"&H%", 0, kTypeMismatch},
      {"&H&", 0, kTypeMismatch},
      {"&&", 0, kTypeMismatch},
      {"&H-%", 0, kTypeMismatch},
      {"&H!", 0.0},
      // Digits beyond 32 bits keep the low 32 bits; a "%" or "&" refuses them.
      {"&H123456789", 591751049.0},
      {"&H10000FFFF", -1.0},
      {"&40000000000", 0.0},
      {"&H123456789%", 0, kTypeMismatch},
      {"&H100000000&", 0, kTypeMismatch},
  });
}

TEST(TextToNumber, ShortcutAgreesWithTheGeneralPath) {
  // Plain digit texts take a shortcut; it must give what the digit scanner
  // and the scaling give.
  auto same = [](const std::string& text) {
    const detail::Parsed fast = detail::parse_number(text);
    const detail::Parsed general = detail::parse_number_general(text);
    EXPECT_EQ(fast.error, general.error) << escape(text);
    EXPECT_EQ(testing::bits_of(fast.value), testing::bits_of(general.value))
        << escape(text) << ": " << describe(fast.value) << " against " << describe(general.value);
    return testing::bits_of(fast.value) == testing::bits_of(general.value);
  };
  for (int i = 0; i <= 100000; ++i) {
    if (!same(std::to_string(i))) break;
  }
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 100000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const int digits = 1 + static_cast<int>(x % 15);
    std::string text = std::to_string(x >> 4).substr(0, static_cast<std::size_t>(digits));
    if (x & 1) text[0] = '0';
    if (x & 2) text = std::string(" \t") + text;
    if (!same(text)) break;
  }
  EXPECT_EQ(detail::parse_number("999999999999999").value, 999999999999999.0);
}

TEST(TextToNumber, InlineShortcutAgreesWithTheGeneralPath) {
  // Every text of up to four bytes drawn from the digits, their neighbours
  // '/' and ':', and bytes that mean something in a number or end one; and
  // digit runs about the shortcut's nine digits.
  const std::string alphabet = std::string("019/: .e%&-+\t\xFF") + '\0';
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  for (const char* digits :
       {"12345678", "123456789", "999999999", "000000009", "1234567890", "4294967295", "4294967296", "99999999999"}) {
    texts.emplace_back(digits);
  }
  std::size_t disagreeing = 0;
  for (const std::string& text : texts) {
    double value = 0;
    const int error = error_of([&] { value = text_to_number(text); });
    const detail::Parsed general = detail::parse_number_general(text);
    if (error == general.error && testing::bits_of(value) == testing::bits_of(error == 0 ? general.value : 0)) {
      continue;
    }
    ADD_FAILURE() << escape(text) << ": " << describe(value) << " or error " << error << " against "
                  << describe(general.value) << " or error " << general.error;
    if (++disagreeing == 10) break;
  }
}

}  // namespace
}  // namespace veldrask::text
