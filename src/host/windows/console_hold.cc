#include "host/windows/console_hold.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "host/windows/console_control.h"
#include "host/windows/key_translation.h"

namespace veldrask::host::windows {
namespace {

// Blocks until a key goes down, or the input cannot be read any more. Reads
// one event at a time: what follows that key is left unread.
void wait_for_key_down(ConsoleApi& api) {
  std::array<InputRecord, 1> batch;
  for (;;) {
    const std::optional<int> waiting = api.pending_input();
    if (!waiting) return;
    if (*waiting <= 0) {
      if (wait_for(api.input_wait_handle(), -1, false) != WaitOutcome::kReady) return;
      continue;
    }
    const int got = api.read_input(std::span<InputRecord>(batch.data(), std::min<std::size_t>(*waiting, batch.size())));
    if (got <= 0) return;
    for (int i = 0; i < got; ++i) {
      const InputRecord& record = batch[i];
      if (record.kind == InputKind::kKey && record.key.key_down && !is_modifier_key(record.key.virtual_key)) return;
    }
  }
}

}  // namespace

bool console_is_own(ConsoleApi& api) { return api.attached_processes() == 1 && api.window_closes_with_console(); }

bool hold_until_key(ConsoleApi& api) {
  if (!console_is_own(api)) return false;
  const std::optional<std::uint32_t> mode = api.input_mode();
  if (!mode) return false;  // no key can come
  const std::optional<std::wstring> title = api.title();
  api.set_title(kHoldTitle);
  using namespace console_mode;
  const std::uint32_t off =
      kProcessedInput | kLineInput | kEchoInput | kVirtualTerminalInput | kMouseInput | kQuickEdit | kWindowInput;
  api.set_input_mode((*mode & ~off) | kExtendedFlags);
  api.flush_input();
  wait_for_key_down(api);
  api.set_input_mode(*mode);
  if (title) api.set_title(*title);
  return true;
}

}  // namespace veldrask::host::windows
