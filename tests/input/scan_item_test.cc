#include <gtest/gtest.h>

#include <string>

#include "input/input.h"

namespace veldrask::input {
namespace {

struct ScanCase {
  std::string line;
  std::size_t start;
  std::string item;
  Follower follower;
  std::size_t next;
};

const char* name_of(Follower f) {
  switch (f) {
    case Follower::kEnd:
      return "end";
    case Follower::kComma:
      return "comma";
    case Follower::kOther:
      return "other";
  }
  return "?";
}

void check(const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\" from " + std::to_string(c.start));
    const ScanResult r = scan_item(c.line, c.start);
    EXPECT_EQ(r.item, c.item);
    EXPECT_STREQ(name_of(r.follower), name_of(c.follower));
    EXPECT_EQ(r.next, c.next);
    // The first item cut out of the line's own bytes is the same.
    if (c.start == 0) {
      EXPECT_EQ(cut_first_item(std::string(c.line)), c.item);
    }
  }
}

// A typed line is accepted when its follower is the end.
TEST(ScanItem, TypedLines) {
  check({
      {"sunset", 0, "sunset", Follower::kEnd, 6},
      {"  my pal  ", 0, "my pal", Follower::kEnd, 10},
      {"", 0, "", Follower::kEnd, 0},
      {"a,b", 0, "a", Follower::kComma, 2},  // refused: a second item
      {"a,", 0, "a", Follower::kComma, 2},   // refused too
      {"\"a,b\"", 0, "a,b", Follower::kEnd, 5},
      {"\"abc\" x", 0, "abc", Follower::kOther, 7},  // refused
      {"\"abc", 0, "abc", Follower::kEnd, 4},
      {"\"abc\"  ", 0, "abc", Follower::kEnd, 7},
  });
}

TEST(ScanItem, BlanksTabsLineFeedsAndQuotes) {
  check({
      {"\t\n x\t ", 0, "x\t", Follower::kEnd, 6},  // trailing tabs stay, blanks go
      {" \t ", 0, "", Follower::kEnd, 3},
      {",x", 0, "", Follower::kComma, 1},
      {"\"\"", 0, "", Follower::kEnd, 2},
      {" \" a, b \" \t\n, c", 0, " a, b ", Follower::kComma, 13},
      {"\"a\"\tb", 0, "a", Follower::kOther, 5},
      {"\"a\"\"b\"", 0, "a", Follower::kOther, 4},
      {"a \"b\"", 0, "a \"b\"", Follower::kEnd, 5},  // a quote inside an item is a byte
      {"a\n ,b", 0, "a\n", Follower::kComma, 4},     // only blanks are cut off the end
      {"a,b", 2, "b", Follower::kEnd, 3},
      {"a,b", 9, "", Follower::kEnd, 3},
      {std::string("x\0y", 3), 0, std::string("x\0y", 3), Follower::kEnd, 3},
  });
}

}  // namespace
}  // namespace veldrask::input
