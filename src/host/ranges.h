// Whether a number lies in a closed range: the scan-code, key-code and
// byte ranges of the key tables and the line editor's classes.
#pragma once

namespace veldrask::host {

constexpr bool in(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace veldrask::host
