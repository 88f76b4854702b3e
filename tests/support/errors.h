// Test helper for numbered errors.
#pragma once

#include "error/numbered_error.h"

namespace veldrask::testing {

// The number of the NumberedError that f raises, or err::kNone when it
// raises none.
template <typename F>
ErrorNumber error_of(F&& f) {
  try {
    f();
  } catch (const NumberedError& error) {
    return error.number();
  }
  return err::kNone;
}

}  // namespace veldrask::testing
