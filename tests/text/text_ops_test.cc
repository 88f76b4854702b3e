#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "text/text.h"
#include "text_support.h"

namespace veldrask::text {
namespace {

using testing::error_of;

TEST(RoundToInteger, NearestWithTiesToEven) {
  struct Case {
    double value;
    int expected;  // or the error number, with `error` set
    bool error = false;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-2.5, -2},
      {12.5, 12},
      {7.5, 8},
      {15.5, 16},
      {16.5, 16},
      {-0.4, 0},
      {-0.6, -1},
      {-0.0, 0},
      {255.5, 256},
      {32767.4, 32767},
      {-32768.5, -32768},
      // Whole numbers are their own rounding, to both ends of the range.
      {32767.0, 32767},
      {-32768.0, -32768},
      {-7.0, -7},
      // The largest double below 0.5: adding 0.5 and truncating would give 1.
      {0.49999999999999994, 0},
      {-32768.49999, -32768},
      {2550128.0, err::kOverflow, true},
      {32767.5, err::kOverflow, true},
      {32768.0, err::kOverflow, true},
      {-32768.6, err::kOverflow, true},
      {-32769.0, err::kOverflow, true},
      {65536.0, err::kOverflow, true},
      {1e300, err::kOverflow, true},
      {nan, err::kOverflow, true},
      {inf, err::kOverflow, true},
      {-inf, err::kOverflow, true},
  };
  for (const Case& c : cases) {
    std::int16_t got = 0;
    const int error = error_of([&] { got = round_to_integer(c.value); });
    if (c.error) {
      EXPECT_EQ(error, c.expected) << testing::describe(c.value) << " gave " << got;
    } else {
      EXPECT_EQ(error, 0) << testing::describe(c.value);
      EXPECT_EQ(got, c.expected) << testing::describe(c.value);
    }
  }
  // Single-precision counters arrive widened, exactly.
  EXPECT_EQ(round_to_integer(12.5f), 12);
  EXPECT_EQ(round_to_integer(3.0f), 3);
}

// Against rounding written with the maths library's floor: every quarter
// across the range and beyond it, and the doubles next to each.
TEST(RoundToInteger, AgreesWithFloorBasedRounding) {
  // The rounding, or nothing where the value is out of range.
  const auto reference = [](double value) -> std::optional<int> {
    if (!(std::fabs(value) < 65536.0)) return std::nullopt;
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    if (whole < -32768.0 || whole > 32767.0) return std::nullopt;
    return static_cast<int>(whole);
  };
  for (int quarter = -4 * 65540; quarter <= 4 * 65540; ++quarter) {
    const double exact = quarter / 4.0;
    for (const double value : {std::nextafter(exact, -1e9), exact, std::nextafter(exact, 1e9)}) {
      std::int16_t got = 0;
      const int error = error_of([&] { got = round_to_integer(value); });
      if (const std::optional<int> expected = reference(value)) {
        ASSERT_EQ(error, 0) << testing::describe(value);
        ASSERT_EQ(got, *expected) << testing::describe(value);
      } else {
        ASSERT_EQ(error, err::kOverflow) << testing::describe(value);
      }
    }
  }
}

TEST(CharFromCode, OneByteOrError5) {
  StringSpace space;
  // Built from a count: the literal "\0" would be read as a C string and compare as empty.
  EXPECT_EQ(char_from_code(space, 0), std::string(1, '\0'));
  EXPECT_EQ(char_from_code(space, 255), "\xFF");
  EXPECT_EQ(char_from_code(space, 65), "A");
  EXPECT_EQ(error_of([&] { char_from_code(space, 256); }), err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { char_from_code(space, -1); }), err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { char_from_code(space, -32768); }), err::kIllegalFunctionCall);
}

// Positions count from 1 and the length is cut to what remains: position 5, length 100 gives the
// last five bytes, "0 128". Position 10, just past the nine bytes, yields an empty text rather
// than an error.
TEST(Substring, PositionsAndLengths) {
  StringSpace space;
  const Text text = "255 0 128";
  struct Case {
    int position, length;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, 1, "2"}, {9, 1, "8"}, {10, 1, ""}, {11, 5, ""}, {5, 100, "0 128"}, {1, 0, ""}, {1, 9, text}, {4, 1, " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(substring(space, text, c.position, c.length), c.expected)
        << "position " << c.position << ", length " << c.length;
  }
  EXPECT_EQ(substring(space, "", 1, 1), "");
  EXPECT_EQ(substring(space, "", 32767, 1), "");
  EXPECT_EQ(error_of([&] { substring(space, text, 0, 1); }), err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { substring(space, text, -1, 1); }), err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { substring(space, text, 1, -1); }), err::kIllegalFunctionCall);
  // A negative length is refused even past the end of the text.
  EXPECT_EQ(error_of([&] { substring(space, "", 5, -1); }), err::kIllegalFunctionCall);
}

TEST(AsciiCase, OnlyTheTwentySixLettersHaveACase) {
  // An int counter, because a char could not reach 256 to end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool small = byte >= 'a' && byte <= 'z';
    const bool capital = byte >= 'A' && byte <= 'Z';
    EXPECT_EQ(to_upper(c), small ? static_cast<char>(byte - 32) : c) << byte;
    EXPECT_EQ(to_lower(c), capital ? static_cast<char>(byte + 32) : c) << byte;
  }
}

TEST(Concatenate, LimitOf32767Bytes) {
  StringSpace space;
  const Text full(kMaxTextLength, 'x');
  EXPECT_EQ(concatenate(space, "PAL1", ".pal"), "PAL1.pal");
  EXPECT_EQ(concatenate(space, "", ""), "");
  EXPECT_EQ(concatenate(space, full, "").size(), 32767u);
  // 32766 + 1 bytes: exactly the limit, which is still allowed.
  EXPECT_EQ(concatenate(space, full.substr(1), "y").size(), 32767u);
  EXPECT_EQ(error_of([&] { concatenate(space, full, "y"); }), err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { concatenate(space, full, full); }), err::kIllegalFunctionCall);
}

TEST(UpperCase, OnlyLettersAToZ) {
  StringSpace space;
  EXPECT_EQ(upper_case(space, "pal1.bpa"), "PAL1.BPA");
  EXPECT_EQ(upper_case(space, "Sunset-2"), "SUNSET-2");
  // The backquote and the brace are the neighbours of a and z in ASCII; bytes from 0x80 up must
  // pass unchanged.
  EXPECT_EQ(upper_case(space, "`az{\x80\xE4\xFF"), "`AZ{\x80\xE4\xFF");
  EXPECT_EQ(upper_case(space, ""), "");
}

TEST(StringSpace, AssignedTextsAreCharged) {
  StringSpace space(100);
  Text a;
  Text b;
  assign_text(space, a, Text(60, 'a'));
  EXPECT_EQ(space.used(), 60u);
  assign_text(space, b, Text(40, 'b'));
  EXPECT_EQ(space.used(), 100u);
  // Reassigning releases the old text first.
  assign_text(space, a, "short");
  // 100 - 60 + 5: the old 60 bytes leave the count as the 5 new ones enter. Charging first would
  // need 105 of 100 bytes and fail.
  EXPECT_EQ(space.used(), 45u);
  EXPECT_EQ(a, "short");
  // A variable may be assigned a view of itself.
  assign_text(space, b, std::string_view(b).substr(10));
  // The view points into b's own storage, so the 30 bytes must be taken before the old text goes.
  EXPECT_EQ(b, Text(30, 'b'));
  EXPECT_EQ(space.used(), 35u);
}

TEST(StringSpace, Error14WhenExhaustedAndNothingStored) {
  StringSpace space(100);
  Text held;
  assign_text(space, held, Text(90, 'h'));
  // Initialised without the space, so its 3 bytes are not charged and used() stays at 90 below.
  Text target = "old";
  // The variable keeps its text when the new one does not fit.
  EXPECT_EQ(error_of([&] { assign_text(space, target, Text(20, 't')); }), err::kOutOfStringSpace);
  EXPECT_EQ(target, "old");
  EXPECT_EQ(space.used(), 90u);
  // A text being built must fit beside the variables.
  EXPECT_EQ(error_of([&] { concatenate(space, Text(6, 'x'), Text(5, 'y')); }), err::kOutOfStringSpace);
  // 90 + 10 fills the budget exactly, where the 11 bytes before did not fit. The result is not
  // charged afterwards: the 6 bytes built below still find room.
  EXPECT_EQ(concatenate(space, Text(5, 'x'), Text(5, 'y')).size(), 10u);
  EXPECT_EQ(error_of([&] { upper_case(space, Text(11, 'u')); }), err::kOutOfStringSpace);
  EXPECT_EQ(error_of([&] { substring(space, Text(50, 's'), 1, 11); }), err::kOutOfStringSpace);
  EXPECT_EQ(substring(space, Text(50, 's'), 45, 11), "ssssss");  // the rest of the text: 6 bytes fit
  // Error 5 is checked before space.
  EXPECT_EQ(error_of([&] { concatenate(space, Text(kMaxTextLength, 'x'), "y"); }), err::kIllegalFunctionCall);
  // Shrinking a variable always succeeds and frees room.
  assign_text(space, held, "");
  EXPECT_EQ(space.used(), 0u);
  assign_text(space, target, Text(100, 't'));
  EXPECT_EQ(space.used(), 100u);
  EXPECT_EQ(error_of([&] { char_from_code(space, 65); }), err::kOutOfStringSpace);
}

// Appending in place is assigning the concatenation: the same text, the
// same charge, and the same error at the same limit, the variable kept.
TEST(StringSpace, AppendingIsAssigningTheConcatenation) {
  const struct {
    std::size_t budget;
    std::size_t held;  // by another variable
    std::size_t length;
    std::size_t tail;
    int error;
  } rows[] = {
      {100, 0, 10, 5, 0},
      {100, 0, 0, 0, 0},
      {100, 30, 20, 30, 0},
      {100, 30, 20, 31, err::kOutOfStringSpace},
      // The whole new text must fit beside the old one, as a concatenation.
      {100, 0, 60, 1, err::kOutOfStringSpace},
      {1 << 17, 0, 32766, 1, 0},
      {1 << 17, 0, 32767, 0, 0},
      {1 << 17, 0, 32766, 2, err::kIllegalFunctionCall},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.budget) + " " + std::to_string(row.held) + " " + std::to_string(row.length) + " " +
                 std::to_string(row.tail));
    StringSpace assigned_space(row.budget);
    StringSpace appended_space(row.budget);
    Text other_assigned;
    Text other_appended;
    assign_text(assigned_space, other_assigned, Text(row.held, 'o'));
    assign_text(appended_space, other_appended, Text(row.held, 'o'));
    Text assigned;
    Text appended;
    assign_text(assigned_space, assigned, Text(row.length, 'v'));
    assign_text(appended_space, appended, Text(row.length, 'v'));
    const Text tail(row.tail, 't');
    EXPECT_EQ(error_of([&] { assign_text(assigned_space, assigned, concatenate(assigned_space, assigned, tail)); }),
              row.error);
    EXPECT_EQ(error_of([&] { append_text(appended_space, appended, tail); }), row.error);
    EXPECT_EQ(appended, assigned);
    EXPECT_EQ(appended.size(), row.length + (row.error == 0 ? row.tail : 0));
    EXPECT_EQ(appended_space.used(), assigned_space.used());
  }
}

// Appending the byte of a code is appending the one-byte text char_from_code
// makes: the same checks in the same order, the same text and charge.
TEST(StringSpace, AppendingACodeIsAppendingItsText) {
  const struct {
    std::size_t budget;
    std::size_t length;
    int code;
    int error;
  } rows[] = {
      {100, 0, 65, 0},
      {100, 10, 255, 0},
      {100, 10, 256, err::kIllegalFunctionCall},
      {100, 10, -1, err::kIllegalFunctionCall},
      {100, 49, 1, 0},
      {100, 50, 1, err::kOutOfStringSpace},                     // the whole new text beside the old
      {100, 100, 300, err::kIllegalFunctionCall},               // the code first
      {100, 100, 7, err::kOutOfStringSpace},                    // no room for the one-byte text
      {1 << 17, kMaxTextLength, 0, err::kIllegalFunctionCall},  // the text limit
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.budget) + " " + std::to_string(row.length) + " " + std::to_string(row.code));
    StringSpace texts_space(row.budget);
    StringSpace codes_space(row.budget);
    Text by_text;
    Text by_code;
    assign_text(texts_space, by_text, Text(row.length, 'v'));
    assign_text(codes_space, by_code, Text(row.length, 'v'));
    EXPECT_EQ(error_of([&] { append_text(texts_space, by_text, char_from_code(texts_space, row.code)); }), row.error);
    EXPECT_EQ(error_of([&] { append_char_from_code(codes_space, by_code, row.code); }), row.error);
    EXPECT_EQ(by_code, by_text);
    EXPECT_EQ(codes_space.used(), texts_space.used());
  }
}

TEST(StringSpace, DefaultBudgetHoldsTheReaderAtItsLimits) {
  // The reader's growing slots 4..10 reach their 32767-byte limit (error 5)
  // long before the default budget: with every slot full, the entry text at
  // its longest and the palette bytes, building one more longest text still
  // fits.
  StringSpace space;
  std::vector<Text> slots(11);
  for (int slot = 4; slot <= 10; ++slot) assign_text(space, slots[slot], Text(kMaxTextLength, 's'));
  Text entry;
  assign_text(space, entry, Text(32766, 'e'));
  Text palette;
  assign_text(space, palette, Text(768, 'p'));
  // Held so far: 7 * 32767 + 32766 + 768 = 262903 bytes. With the 32767 built here, the default
  // budget must be at least 295670.
  EXPECT_EQ(concatenate(space, Text(kMaxTextLength - 1, 'c'), "c").size(), 32767u);
  EXPECT_EQ(error_of([&] { concatenate(space, slots[4], "x"); }), err::kIllegalFunctionCall);
}

}  // namespace
}  // namespace veldrask::text
