// What a fake does when the code under test asks it for what the test did
// not script, such as a wait that nothing scripted could ever end: it says
// what was asked, on standard error, and ends the test program at once, so
// that the test fails there instead of waiting (for a timeout of its own,
// or for ever).
#pragma once

#include <string_view>

namespace veldrask::host {

[[noreturn]] void script_ran_out(std::string_view fake, std::string_view what);

}  // namespace veldrask::host
