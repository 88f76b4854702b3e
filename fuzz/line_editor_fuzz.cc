// Arbitrary bytes through the line editor on a memory-only console: either as
// a terminal would send them, decoded into keys by the console's key decoder,
// or as a redirected standard input delivers them.
//
// Input layout: byte 0 holds flags (bit 0: the bytes are standard input;
// bit 1: standard output redirected; bit 2: the decoded keys are all typed
// ahead), byte 1 the prompt's row, byte 2 its length; the rest are the bytes.
//
// Checked on every line: never longer than 255 bytes; the cursor on a cell of
// the screen whenever a key is awaited and after the line is accepted, hidden
// after it; and, for the last line typed from a terminal (ended by End and
// Enter), the screen showing the line right before the cursor.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "editor/line_editor.h"
#include "editor/line_state.h"
#include "error/numbered_error.h"
#include "fakes/fake_streams.h"
#include "fuzz_check.h"
#include "host/ansi/keys.h"
#include "support/counted_endings.h"

namespace {

using veldrask::fuzzing::check;

namespace ansi = veldrask::host::ansi;
using veldrask::console::Console;
using veldrask::host::PcKey;

void check_cursor_on_a_cell(const Console& console) {
  const int row = console.cursor_row();
  const int column = console.cursor_column();
  check(row >= 1 && row <= veldrask::console::kRows, "cursor row out of range");
  check(column >= 1 && column <= veldrask::console::kColumns, "cursor column out of range");
  check(console.write_column() == column, "cursor not on a cell (in the pending wrap)");
}

struct KeysRanOut {};
struct BreakTaken {};

// Key strings of a common terminal entry, beside the decoder's built-in forms.
std::string xterm_key(const char* name) {
  static const std::map<std::string, std::string> kKeys = {
      {"kcub1", "\x1bOD"},    {"kcuf1", "\x1bOC"},  {"kcuu1", "\x1bOA"},    {"kcud1", "\x1bOB"},
      {"khome", "\x1bOH"},    {"kend", "\x1bOF"},   {"kich1", "\x1b[2~"},   {"kdch1", "\x1b[3~"},
      {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},   {"kcbt", "\x1b[Z"},     {"kf1", "\x1bOP"},
      {"kf5", "\x1b[15~"},    {"kf12", "\x1b[24~"}, {"kLFT5", "\x1b[1;5D"}, {"kRIT5", "\x1b[1;5C"},
      {"kEND5", "\x1b[1;5F"},
  };
  const auto found = kKeys.find(name);
  return found == kKeys.end() ? std::string() : found->second;
}

std::vector<PcKey> decode_all(std::string_view bytes) {
  const ansi::KeyDecoder decoder(ansi::terminfo_key_entries(xterm_key), 127);
  std::vector<PcKey> keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto result = decoder.decode(bytes.substr(at), true);
    if (result.status == ansi::KeyDecoder::Status::kComplete && result.used > 0) {
      if (result.key) keys.push_back(*result.key);
      at += static_cast<std::size_t>(result.used);
    } else {
      keys.push_back(ansi::byte_key(static_cast<std::uint8_t>(bytes[at]), decoder.erase()));
      ++at;
    }
  }
  return keys;
}

// The decoded keys, then End and Enter to accept the last line; or, from a
// redirected standard input, the console's own keys. A break is checked and
// thrown.
class DecodedKeys final : public veldrask::console::KeySource {
 public:
  DecodedKeys(Console& console, bool from_stdin, std::vector<PcKey> keys, bool typed_ahead)
      : console_(console), from_stdin_(from_stdin), keys_(std::move(keys)), typed_ahead_(typed_ahead) {
    keys_.push_back({0, 79});
    keys_.push_back({13, 28});
  }
  bool key_waiting() override {
    if (from_stdin_) return console_.key_waiting();
    return typed_ahead_ && next_ > 0 && next_ < keys_.size();
  }
  std::optional<PcKey> next_key() override {
    check_cursor_on_a_cell(console_);
    if (from_stdin_) return console_.next_key();
    if (next_ >= keys_.size()) throw KeysRanOut{};
    return keys_[next_++];
  }
  void user_break() override {
    check_cursor_on_a_cell(console_);
    throw BreakTaken{};
  }
  bool used_up() const { return next_ >= keys_.size(); }

 private:
  Console& console_;
  const bool from_stdin_;
  std::vector<PcKey> keys_;
  std::size_t next_ = 0;
  bool typed_ahead_;
};

void check_accepted(const Console& console, const std::string& line) {
  check(line.size() <= static_cast<std::size_t>(veldrask::editor::kMaxLineLength), "line longer than 255 bytes");
  check_cursor_on_a_cell(console);
  check(!console.frame().cursor_visible, "cursor visible after the line was accepted");
}

// The line ends right before the cursor, in consecutive cells.
void check_line_shown(const Console& console, const std::string& line) {
  const veldrask::host::Frame& screen = console.frame();
  const int cursor = (screen.cursor_row - 1) * veldrask::console::kColumns + (screen.cursor_column - 1);
  const int start = cursor - static_cast<int>(line.size());
  check(start >= 0, "line start above the screen");
  for (std::size_t i = 0; i < line.size(); ++i) {
    const int cell = start + static_cast<int>(i);
    const int row = cell / veldrask::console::kColumns + 1;
    const int column = cell % veldrask::console::kColumns + 1;
    check(screen.at(row, column).code == static_cast<std::uint8_t>(line[i]), "screen differs from the line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool from_stdin = (data[0] & 1) != 0;
  const bool stdout_redirected = (data[0] & 2) != 0;
  const bool typed_ahead = (data[0] & 4) != 0;
  const int prompt_row = 1 + data[1] % veldrask::console::kRows;
  const int prompt_length = data[2] % 100;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

  veldrask::host::FakeStreams streams(from_stdin, stdout_redirected, from_stdin ? std::string(bytes) : std::string());
  // No read of the console's own keys may end the run: a redirected input's
  // end is the editor's error 62, and the break is the key source's.
  veldrask::testing::CountedEndings endings;
  Console console(streams, nullptr, endings);
  console.clear_screen();
  console.move_cursor(prompt_row, 1);
  std::string prompt;
  for (int i = 0; i < prompt_length; ++i) prompt += static_cast<char>('a' + i % 26);
  console.write_wrapping(prompt);

  DecodedKeys keys(console, from_stdin, from_stdin ? std::vector<PcKey>{} : decode_all(bytes), typed_ahead);
  // Line after line, as the keyboard item input asks for them again.
  for (int lines = 0; lines < 1000; ++lines) {
    std::string line;
    try {
      line = veldrask::editor::run_line_editor(console, keys);
    } catch (const BreakTaken&) {
      return 0;
    } catch (const KeysRanOut&) {
      return 0;
    } catch (const veldrask::NumberedError& error) {
      check(from_stdin && error.number() == veldrask::err::kInputPastEndOfFile, "unexpected error");
      check_cursor_on_a_cell(console);
      return 0;
    }
    check_accepted(console, line);
    // Rows that do not follow one another when the line began on row 25.
    if (!from_stdin && keys.used_up()) {
      if (prompt_row < veldrask::console::kRows && !stdout_redirected) check_line_shown(console, line);
      return 0;
    }
    console.line_end();
  }
  return 0;
}
