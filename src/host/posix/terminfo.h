// The capabilities of a terminal type, from its terminfo entry.
#pragma once

#include <string>

#include "host/ansi/capabilities.h"

namespace veldrask::host::posix {

// The capabilities of terminal type `type_name`; the built-in defaults when
// it is empty or unknown.
ansi::Capabilities load_capabilities(const std::string& type_name);

}  // namespace veldrask::host::posix
