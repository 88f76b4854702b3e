// The key tables every host translates its keyboard with.
#include "host/pc_key.h"

#include <gtest/gtest.h>

namespace veldrask::host {
namespace {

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
    ExtendedCodes codes;
  } rows[] = {
      {ExtendedKey::kLeft, {75, 75, 115, 155}},   {ExtendedKey::kPageUp, {73, 73, 132, 153}},
      {ExtendedKey::kDelete, {83, 83, 147, 163}}, {function_key(1), {59, 84, 94, 104}},
      {function_key(10), {68, 93, 103, 113}},     {function_key(11), {133, 135, 137, 139}},
      {ExtendedKey::kF12, {134, 136, 138, 140}},
  };
  for (const auto& row : rows) {
    const ExtendedCodes& codes = extended_codes(row.key);
    EXPECT_EQ(codes.plain, row.codes.plain) << static_cast<int>(row.key);
    EXPECT_EQ(codes.shift, row.codes.shift) << static_cast<int>(row.key);
    EXPECT_EQ(codes.ctrl, row.codes.ctrl) << static_cast<int>(row.key);
    EXPECT_EQ(codes.alt, row.codes.alt) << static_cast<int>(row.key);
  }
}

// Both hosts give Alt with a key that types by this rule.
TEST(PcKey, AltWithATopRowKeyHasItsAltCodeAndEveryOtherKeyItsOwn) {
  const struct {
    std::uint8_t scan;
    PcKey key;
  } rows[] = {
      {2, {0, 120}}, {10, {0, 128}}, {11, {0, 129}}, {12, {0, 130}}, {13, {0, 131}},
      {14, {0, 14}}, {16, {0, 16}},  {26, {0, 26}},  {53, {0, 53}},
  };
  for (const auto& row : rows) EXPECT_EQ(alt_with_key(row.scan), row.key) << int(row.scan);
}

}  // namespace
}  // namespace veldrask::host
