// The numbered errors that the file layer raises for the host's failures.
#pragma once

#include "error/numbered_error.h"
#include "host/file_system.h"

namespace veldrask::files {

// The call of the file layer that failed.
enum class FileStep {
  kOpenInput,         // placing and opening an existing file for reading
  kOpenOutput,        // placing, looking at and opening an existing file for writing
  kCreate,            // making the file the bytes go to
  kStore,             // writing, closing, putting the new file in place
  kOpenFileCall,      // reading, emptying, asking the kind of an open file
  kCurrentDirectory,  // asking a drive's current directory
};

// The numbered error for a host call that failed with `fault` at `step`.
ErrorNumber file_error(FileStep step, host::Fault fault);

}  // namespace veldrask::files
