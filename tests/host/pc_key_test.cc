// The key tables every host translates its keyboard with.
#include "host/pc_key.h"

#include <gtest/gtest.h>

namespace veldrask::host {
namespace {

// Both characters of a key share its code: '1' and '!' give 2, 'a' and 'A' give 30. The last two
// rows sit just outside printable ASCII, which runs from 32 to 126, and give 0, so 0 stands for no
// key.
TEST(PcKey, UsScanCodesNameTheKeyWhateverTheShiftAndOnlyForPrintableAscii) {
  const struct {
    int character;
    std::uint8_t scan;
  } rows[] = {
      {' ', 57}, {'1', 2},  {'!', 2},  {'0', 11}, {')', 11}, {'a', 30}, {'A', 30}, {'q', 16},
      {'m', 50}, {'/', 53}, {'?', 53}, {'`', 41}, {'~', 41}, {'=', 13}, {31, 0},   {127, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(us_scan_code(row.character), row.scan) << row.character;
}

TEST(PcKey, ExtendedKeysTakeTheirModifiersCodes) {
  const struct {
    ExtendedKey key;
    // In the order plain, shift, ctrl, alt. From function key 1 to 10 each code grows by 9 (59 to
    // 68, 84 to 93); key 11 starts a separate run at 133, where neighbouring modifiers lie 2
    // apart.
    ExtendedCodes codes;
  } rows[] = {
      {ExtendedKey::kLeft, {75, 75, 115, 155}},   {ExtendedKey::kPageUp, {73, 73, 132, 153}},
      {ExtendedKey::kDelete, {83, 83, 147, 163}}, {function_key(1), {59, 84, 94, 104}},
      {function_key(10), {68, 93, 103, 113}},     {function_key(11), {133, 135, 137, 139}},
      {ExtendedKey::kF12, {134, 136, 138, 140}},
  };
  for (const auto& row : rows) {
    // Compared member by member, so that a failure shows which modifier's code is wrong.
    const ExtendedCodes& codes = extended_codes(row.key);
    EXPECT_EQ(codes.plain, row.codes.plain) << static_cast<int>(row.key);
    EXPECT_EQ(codes.shift, row.codes.shift) << static_cast<int>(row.key);
    EXPECT_EQ(codes.ctrl, row.codes.ctrl) << static_cast<int>(row.key);
    EXPECT_EQ(codes.alt, row.codes.alt) << static_cast<int>(row.key);
  }
}

// The classes at the ends of each run of codes, and the codes between runs.
TEST(PcKey, ExtendedClassesAtTheEndsOfTheirRuns) {
  constexpr ExtendedClass kNone = ExtendedClass::kNone;
  constexpr ExtendedClass kKey = ExtendedClass::kKey;
  constexpr ExtendedClass kFunction = ExtendedClass::kFunction;
  // Only the plain codes of the function keys, 59 to 68 and 133 to 134, are kFunction. Their codes
  // with a modifier, such as 84 for function key 1 with shift, are kKey.
  const struct {
    int scan;
    ExtendedClass kind;
  } rows[] = {
      {0, kNone},   {1, kNone},   {2, kNone},       {3, kKey},        {4, kNone},      {14, kNone},     {15, kKey},
      {25, kKey},   {26, kNone},  {29, kNone},      {30, kKey},       {38, kKey},      {39, kNone},     {43, kNone},
      {44, kKey},   {50, kKey},   {51, kNone},      {58, kNone},      {59, kFunction}, {68, kFunction}, {69, kNone},
      {70, kNone},  {71, kKey},   {73, kKey},       {74, kNone},      {75, kKey},      {76, kNone},     {77, kKey},
      {78, kNone},  {79, kKey},   {83, kKey},       {84, kKey},       {114, kKey},     {115, kKey},     {119, kKey},
      {120, kKey},  {132, kKey},  {133, kFunction}, {134, kFunction}, {135, kKey},     {140, kKey},     {141, kNone},
      {148, kNone}, {165, kNone}, {224, kNone},     {255, kNone},
  };
  // Turns a class into text, so that a failed row prints words; EXPECT_STREQ then compares the
  // characters, not the pointers.
  const auto name = [](ExtendedClass kind) {
    return kind == kNone ? "none" : kind == kFunction ? "function key" : "key";
  };
  for (const auto& row : rows) {
    EXPECT_STREQ(name(extended_class(static_cast<std::uint8_t>(row.scan))), name(row.kind)) << "scan code " << row.scan;
  }
}

// Both hosts give Alt with a key that types by this rule.
TEST(PcKey, AltWithATopRowKeyHasItsAltCodeAndEveryOtherKeyItsOwn) {
  // Scan codes 2 to 13 gain 118, so 2 becomes 120 and 13 becomes 131. From 14 on the scan code
  // stays as it is.
  const struct {
    std::uint8_t scan;
    PcKey key;
  } rows[] = {
      {2, {0, 120}}, {10, {0, 128}}, {11, {0, 129}}, {12, {0, 130}}, {13, {0, 131}},
      {14, {0, 14}}, {16, {0, 16}},  {26, {0, 26}},  {53, {0, 53}},
  };
  // The cast makes a failure print the scan code as a number; a std::uint8_t would be streamed as
  // a character.
  for (const auto& row : rows) EXPECT_EQ(alt_with_key(row.scan), row.key) << int(row.scan);
}

}  // namespace
}  // namespace veldrask::host
