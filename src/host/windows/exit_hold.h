// The hold of hold_until_key() at the program's ending. The program arms it
// once at the start of its process (program_start.cc; test programs do
// not); the ending runs it at most once: through WindowsProcess::exit() or,
// when main() returns (the text of --help, a start-up failure), through the
// C library's exit.
#pragma once

namespace veldrask::host::windows {

void arm_exit_hold();
// This ending needs no hold: it waited for a key of its own, or a signal
// or the console's closing ends it.
void skip_exit_hold();
// When armed: standard output sent, then hold_until_key() on the console of
// the standard input handle.
void run_exit_hold();

}  // namespace veldrask::host::windows
