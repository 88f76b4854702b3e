// Linked into veldrask.exe alone, not into the host's test programs: from
// the start of the process, an ending on a console of the program's own
// waits for a key (exit_hold.h).
#include "host/windows/exit_hold.h"

namespace {

[[maybe_unused]] const bool kExitHoldArmed = [] {
  veldrask::host::windows::arm_exit_hold();
  return true;
}();

}  // namespace
