// Arbitrary names through build_full_file_name. The first byte picks the
// working directory; the rest is the name. A name either raises 64 or 68,
// or gives a full name of at most 129 characters that, built again, gives
// itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "fuzz_check.h"

namespace {

using veldrask::fuzzing::check;

struct WorkingDirectory {
  const char* path;
  bool in_full_name_form;  // only upper-case 8.3 parts, so a rebuild keeps it
};

constexpr WorkingDirectory kDirectories[] = {
    {"/", true},
    {"/WORK", true},
    {"/A/BCDEFGHI.JKL/X", true},
    {"/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/"
     "ABCDEFGH/ABCDEFGH/ABC",
     true},
    {"/home/Work dir/long folder name", false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const WorkingDirectory& cwd = kDirectories[data[0] % std::size(kDirectories)];
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  veldrask::host::FakeFileSystem fs;
  fs.set_working_directory(cwd.path);
  veldrask::files::FullFileName full;
  try {
    full = veldrask::files::build_full_file_name(fs, name);
  } catch (const veldrask::NumberedError& e) {
    check(e.number() == veldrask::err::kBadFileName || e.number() == veldrask::err::kDeviceUnavailable);
    return 0;
  }
  check(full.name.size() <= veldrask::host::kMaxFullNameLength);
  check(full.name.size() >= 3 && full.name[1] == ':' && (full.name[2] == '\\' || full.name[2] == '/'));
  for (const char c : full.name) check(c < 'a' || c > 'z' || cwd.in_full_name_form == false);
  if (cwd.in_full_name_form) {
    const veldrask::files::FullFileName again = veldrask::files::build_full_file_name(fs, full.name);
    // A "*" or "?" cut off an extension marks the name but is not in it.
    check(again.name == full.name && (!again.wild || full.wild));
  }
  return 0;
}
