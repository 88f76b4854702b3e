// What a fuzz target does when a property fails: says which one and aborts,
// which the fuzzer and the corpus replay both report as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace veldrask::fuzzing {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void check(bool condition, const char* what = "a property of the target") {
  if (!condition) fail(what);
}

}  // namespace veldrask::fuzzing
