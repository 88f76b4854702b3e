// The file system of a Windows host, on the wide (UTF-16) calls.
//
// It takes full names as its paths (C:\WORK\SUNSET.PAL): their bytes are
// CP437 codes, turned into UTF-16 through the glyph table, so that code 130
// in a name opens café.pal. Case is left to the file system. Reserved device
// names and anything that is not a disk file are Fault::kNoDevice and are
// never opened in a way that waits. Opening never truncates; every file is
// shared for reading, writing and deleting, as files are on POSIX hosts.
#pragma once

#include <memory>

#include "host/file_system.h"

namespace veldrask::host::windows {

std::unique_ptr<FileSystem> make_windows_file_system();

}  // namespace veldrask::host::windows
