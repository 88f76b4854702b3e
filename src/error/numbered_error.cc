#include "error/numbered_error.h"

namespace veldrask {

const char* NumberedError::what() const noexcept { return "numbered run-time error"; }

void raise_error(ErrorNumber number) { throw NumberedError(number); }

}  // namespace veldrask
