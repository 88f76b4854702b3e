// Whether a number lies in a closed range: the key-code ranges of the key
// tables and the byte ranges of the line editor's classes (runs of scan
// codes are scan::Run, host/pc_key.h).
#pragma once

namespace veldrask::host {

constexpr bool in(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace veldrask::host
