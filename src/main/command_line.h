// The program's arguments: the two options that print a text instead of
// starting the dialogue. Every other argument is ignored.
#pragma once

#include <string>

#include "host/platform.h"

namespace veldrask {

struct CommandLine {
  enum class Action {
    kRun,    // start the dialogue
    kPrint,  // write `text` to standard output and exit with status 0
  };
  Action action = Action::kRun;
  std::string text;
};

// Whose conventions the help follows: a POSIX shell's, or cmd's (where /?
// asks for the help too, the commands are written the Windows way, and the
// help and the version end their lines with CR LF). The program's are its
// platform's (host::shell_conventions()).
using HelpForms = host::ShellConventions;

// What `argv[1]` to `argv[argc - 1]` ask for: the first of them that is
// --help (or -h, or /? in the Windows forms) or --version decides; without
// one, the dialogue runs.
CommandLine read_command_line(int argc, const char* const* argv, HelpForms forms = HelpForms::kPosix);

}  // namespace veldrask
