// The numbered errors that the file layer raises for the host's failures.
#pragma once

namespace veldrask::files {

// The call of the file layer that failed.
enum class FileStep {
  open_input,    // opening an existing file for reading
  first_open,    // opening an existing file for writing
  create,        // making a missing output file
  second_open,   // opening the file just made, for writing
  transfer,      // reading, writing, emptying or closing an open file
};

// The numbered error for a failed host call (an errno value) at `step`;
// `device` tells a character device from a disk file for transfers.
int numbered_error(FileStep step, int errno_value, bool device = false);

}  // namespace veldrask::files
