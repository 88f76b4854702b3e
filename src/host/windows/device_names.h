// The names that Windows keeps for its devices in every folder: CON, PRN,
// AUX, NUL, COM0..COM9, LPT0..LPT9 (also with the superscript digits 1, 2
// and 3), CONIN$ and CONOUT$, in any case, with any extension, with spaces
// before the dot. C:\WORK\nul.pal is the NUL device, not a file.
#pragma once

#include <string_view>

namespace veldrask::host::windows {

// True when the last part of `path` ("\" or "/" between parts, an optional
// drive in front) is a device's name. Parts on the way are folders to
// Windows and are not looked at.
bool names_reserved_device(std::wstring_view path);

}  // namespace veldrask::host::windows
