// The capabilities of a terminal type, from its terminfo entry, and
// terminfo's engine for their parameterised strings.
#pragma once

#include <string>

#include "host/ansi/capabilities.h"

namespace veldrask::host::posix {

// The capabilities of terminal type `type_name`; the built-in defaults when
// it is empty or unknown.
ansi::Capabilities load_capabilities(const std::string& type_name);

// `text` applied to `first` and `second` by terminfo's own engine: an
// ansi::ParameterEngine.
std::string terminfo_parameters(const std::string& text, int first, int second);

}  // namespace veldrask::host::posix
