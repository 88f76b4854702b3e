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
    case Follower::end: return "end";
    case Follower::comma: return "comma";
    case Follower::other: return "other";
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
  }
}

// A typed line is accepted when its follower is the end.
TEST(ScanItem, TypedLines) {
  check({
      {"sunset", 0, "sunset", Follower::end, 6},
      {"  my pal  ", 0, "my pal", Follower::end, 10},
      {"", 0, "", Follower::end, 0},
      {"a,b", 0, "a", Follower::comma, 2},            // refused: a second item
      {"a,", 0, "a", Follower::comma, 2},             // refused too
      {"\"a,b\"", 0, "a,b", Follower::end, 5},
      {"\"abc\" x", 0, "abc", Follower::other, 7},    // refused
      {"\"abc", 0, "abc", Follower::end, 4},
      {"\"abc\"  ", 0, "abc", Follower::end, 7},
  });
}

TEST(ScanItem, BlanksTabsLineFeedsAndQuotes) {
  check({
      {"\t\n x\t ", 0, "x\t", Follower::end, 6},        // trailing tabs stay, blanks go
      {" \t ", 0, "", Follower::end, 3},
      {",x", 0, "", Follower::comma, 1},
      {"\"\"", 0, "", Follower::end, 2},
      {" \" a, b \" \t\n, c", 0, " a, b ", Follower::comma, 13},
      {"\"a\"\tb", 0, "a", Follower::other, 5},
      {"\"a\"\"b\"", 0, "a", Follower::other, 4},
      {"a \"b\"", 0, "a \"b\"", Follower::end, 5},       // a quote inside an item is a byte
      {"a\n ,b", 0, "a\n", Follower::comma, 4},          // only blanks are cut off the end
      {"a,b", 2, "b", Follower::end, 3},
      {"a,b", 9, "", Follower::end, 3},
      {std::string("x\0y", 3), 0, std::string("x\0y", 3), Follower::end, 3},
  });
}

}  // namespace
}  // namespace veldrask::input
