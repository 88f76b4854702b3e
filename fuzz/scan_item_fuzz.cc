// Arbitrary lines cut into items from every start position: the item is a
// part of the line, the next position moves on and stays inside it; the
// first item cut out of the line's own bytes is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "input/input.h"

namespace {

using veldrask::fuzzing::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (std::size_t items = 0; start <= line.size(); ++items) {
    check(items <= line.size() + 1);
    const veldrask::input::ScanResult result = veldrask::input::scan_item(line, start);
    if (start == 0) check(veldrask::input::cut_first_item(std::string(line)) == result.item, "the item cut in place");
    check(result.item.size() <= line.size() - start);
    check(line.substr(start).find(result.item) != std::string_view::npos);
    check(result.next <= line.size());
    if (result.follower == veldrask::input::Follower::kEnd) {
      check(result.next == line.size());
      break;
    }
    check(result.next > start);
    if (result.follower == veldrask::input::Follower::kOther) break;
    check(line[result.next - 1] == ',');
    start = result.next;
  }
  return 0;
}
