#include "fakes/fail_fast.h"

#include <cstdio>
#include <cstdlib>

namespace veldrask::host {

void script_ran_out(std::string_view fake, std::string_view what) {
  std::fprintf(stderr, "\n%.*s: %.*s\n", static_cast<int>(fake.size()), fake.data(), static_cast<int>(what.size()),
               what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace veldrask::host
