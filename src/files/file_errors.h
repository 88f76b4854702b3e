// The numbered errors that the file layer raises for the host's failures.
#pragma once

#include "host/file_system.h"

namespace veldrask::files {

// The call of the file layer that failed.
enum class FileStep {
  open_input,    // opening an existing file for reading
  first_open,    // opening an existing file for writing
  create,        // making a missing output file
  second_open,   // opening the file just made, for writing
  transfer,      // reading, writing, emptying or closing an open file
};

// The numbered error for a host call that failed with `fault` at `step`.
int numbered_error(FileStep step, host::Fault fault);

// A write (or a close) that the disk could not take in full.
bool is_disk_full(host::Fault fault);

}  // namespace veldrask::files
