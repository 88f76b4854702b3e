// Arbitrary file bytes read item by item until the end. The first byte
// scripts the run: a read call that fails, and a small string space. Items
// assigned to a variable straight from the buffer give what the items read
// and then assigned give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "fakes/fake_file_system.h"
#include "files/files.h"
#include "fuzz_check.h"
#include "input/input.h"
#include "text/text.h"

namespace {

using veldrask::fuzzing::check;

struct Script {
  int failing_read = 0;  // which read call fails: none, 1st, 2nd, 3rd
  veldrask::host::Fault read_error = veldrask::host::Fault::kAccessDenied;
  std::size_t budget = veldrask::text::StringSpace::kDefaultBudget;
};

// The variable and the charge after each assignment of an item to one
// variable, or the error and the variable, until the end of the file.
std::vector<std::string> assigned_items(const std::string& bytes, const Script& script, bool from_buffer) {
  veldrask::host::FakeFileSystem fs;
  fs.add_file("/WORK/IN.PAL", bytes);
  fs.set_working_directory("/WORK");
  if (script.failing_read != 0) fs.fail(veldrask::host::FsCall::kRead, script.failing_read, script.read_error);
  veldrask::text::StringSpace space(script.budget);
  veldrask::files::Channels channels(fs);
  channels.open_channel("in.pal", 1, veldrask::files::Mode::kInput);
  veldrask::text::Text variable;
  std::vector<std::string> assigned;
  for (std::size_t calls = 0; calls <= 2 * bytes.size() + 2; ++calls) {
    try {
      if (from_buffer) {
        veldrask::input::assign_file_item(channels, space, 1, variable);
      } else {
        veldrask::text::assign_text(space, variable, veldrask::input::read_file_item(channels, space, 1));
      }
      assigned.push_back(variable + " " + std::to_string(space.used()));
    } catch (const veldrask::NumberedError& e) {
      assigned.push_back("error " + std::to_string(e.number()) + " " + variable);
      if (e.number() == veldrask::err::kInputPastEndOfFile) break;
    }
  }
  channels.close_all_channels();
  return assigned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t script = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  veldrask::host::FakeFileSystem fs;
  fs.add_file("/WORK/IN.PAL", bytes);
  fs.set_working_directory("/WORK");
  // Bits 0-1: which read call fails (none, 1st, 2nd, 3rd); bit 2: how.
  const int failing_read = script & 3;
  const veldrask::host::Fault read_error =
      (script & 4) != 0 ? veldrask::host::Fault::kIoError : veldrask::host::Fault::kAccessDenied;
  if (failing_read != 0) fs.fail(veldrask::host::FsCall::kRead, failing_read, read_error);
  // Bit 3: a string space of 64 bytes.
  veldrask::text::StringSpace space((script & 8) != 0 ? 64 : veldrask::text::StringSpace::kDefaultBudget);

  veldrask::files::Channels channels(fs);
  channels.open_channel("in.pal", 1, veldrask::files::Mode::kInput);
  const int read_failure = read_error == veldrask::host::Fault::kIoError ? veldrask::err::kDeviceIoError
                                                                         : veldrask::err::kPathFileAccessError;
  // A file without a carriage return reads as its CR LF twin, which has at
  // most twice its bytes.
  const std::size_t stream_bytes = 2 * bytes.size();
  std::size_t item_bytes = 0;
  // Every item consumes at least one byte, so the end comes in time.
  for (std::size_t calls = 0;; ++calls) {
    check(calls <= stream_bytes + 2);
    int error = 0;
    try {
      const veldrask::text::Text item = veldrask::input::read_file_item(channels, space, 1);
      check(item.size() <= 32766);
      item_bytes += item.size();
      check(item_bytes <= stream_bytes);
    } catch (const veldrask::NumberedError& e) {
      error = e.number();
    }
    if (error == 0) continue;
    // A failed read leaves the channel open, and reading goes on.
    if (failing_read != 0 && error == read_failure) continue;
    check(error == veldrask::err::kInputPastEndOfFile || error == veldrask::err::kIllegalFunctionCall ||
          error == veldrask::err::kOutOfStringSpace);
    if (error == veldrask::err::kInputPastEndOfFile) {
      // The end, once met, stays.
      int again = 0;
      try {
        veldrask::input::read_file_item(channels, space, 1);
      } catch (const veldrask::NumberedError& e) {
        again = e.number();
      }
      check(again == veldrask::err::kInputPastEndOfFile);
    }
    break;
  }
  channels.close_all_channels();

  const Script assigning{failing_read, read_error,
                         (script & 8) != 0 ? 64 : veldrask::text::StringSpace::kDefaultBudget};
  check(assigned_items(bytes, assigning, true) == assigned_items(bytes, assigning, false),
        "items assigned from the buffer and items read, then assigned, alike");
  return 0;
}
