// How test failures print the host's values.
#pragma once

#include <ostream>

#include "host/file_system.h"

namespace veldrask::host {

inline std::ostream& operator<<(std::ostream& out, Fault fault) {
  return out << "Fault(" << static_cast<int>(fault) << ")";
}

}  // namespace veldrask::host
