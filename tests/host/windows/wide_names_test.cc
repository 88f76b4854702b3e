// Names between PC character codes and UTF-16.
#include "host/windows/wide_names.h"

#include <gtest/gtest.h>

namespace veldrask::host::windows {
namespace {

TEST(WideNames, NamesConvertBothWaysAndUnitsWithoutACodeStopTheWayBack) {
  EXPECT_EQ(cp437_to_wide("C:\\WORK\\CAF\x82.PAL"), L"C:\\WORK\\CAF\u00E9.PAL");
  EXPECT_EQ(cp437_to_wide("\x01\x7F\xE1\xFF"), L"\u263A\u2302\u00DF\u00A0");
  EXPECT_EQ(wide_to_cp437(L"Users\\Ren\u00E9e\\\u00C6ON"),
            "Users\\Ren\x82"
            "e\\\x92ON");
  EXPECT_EQ(wide_to_cp437(L"\u65E5\u672C"), std::nullopt);
  EXPECT_EQ(wide_to_cp437(L"caf\u00E9\u20AC"), std::nullopt);
  EXPECT_EQ(wide_to_cp437(L"\xD83D\xDE00.pal"), std::nullopt);  // an emoji: a surrogate pair
}

}  // namespace
}  // namespace veldrask::host::windows
