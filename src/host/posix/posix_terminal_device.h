// A terminal's file descriptors as a terminal device (host/ansi), and the
// terminal the screen is drawn on.
#pragma once

#include <memory>

#include "host/ansi/terminal_device.h"
#include "host/posix/posix_process.h"
#include "host/terminal.h"

namespace veldrask::host::posix {

// A device drawing on `output_fd` (closed with the device when
// `owns_output`), reading keys from `input_fd` (-1: none); its waits also
// watch the process's events.
std::unique_ptr<ansi::TerminalDevice> make_terminal_device(int output_fd, bool owns_output, int input_fd,
                                                           PosixProcess& process);

// The user's terminal, as the caller found standard input and output to
// be terminals or not: the device on standard output when it is one, else
// on the controlling terminal when standard input is one, else null.
std::unique_ptr<ansi::TerminalDevice> open_terminal_device(PosixProcess& process, bool input_is_terminal,
                                                           bool output_is_terminal);

// The Terminal over a device, with the capabilities of $TERM, the glyphs of
// the locale's character set and the Esc delay of $ESCDELAY.
std::unique_ptr<Terminal> make_terminal(ansi::TerminalDevice& device);

}  // namespace veldrask::host::posix
