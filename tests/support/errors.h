// Test helper for numbered errors.
#pragma once

#include "error/numbered_error.h"

namespace veldrask::testing {

// The number of the NumberedError that f raises, or 0 when it raises none.
template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace veldrask::testing
