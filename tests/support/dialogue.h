// The program's dialogue as the tests expect to see it, written once here so
// that a test cannot drift from the others.
#pragma once

#include <string>

namespace veldrask::testing {

// The row that asks for the base name, up to where the typed name starts.
inline const std::string kPromptRow = " JASC palette filename (without extention)? ";
inline const std::string kRenameRow = " Rename it to BLOOD.PAL before adding it to the BLOOD.RFF";
inline const std::string kExitRow = " Press any key to exit...";

// The row that names the binary palette written, e.g. "SUNSET.BPA".
inline std::string done_row(const std::string& binary_name) { return " Done, Saved as " + binary_name; }

// All that a run writes to a redirected standard output when the name typed
// is `typed` and the conversion succeeds into `binary_name`.
inline std::string batch_dialogue(const std::string& typed, const std::string& binary_name) {
  return std::string(80, ' ') + "\r\n" + std::string(35, ' ') + "VELDRASK\r\n\r\n" + kPromptRow + typed + "\r\n\r\n" +
         done_row(binary_name) + "\r\n" + kRenameRow + "\r\n\r\n" + kExitRow + "\r\n";
}

}  // namespace veldrask::testing
