/*
 * Turns the argument vector into one of two answers: run the dialogue, or print a finished text.
 * The scan stops at the first argument it knows. Help is joined from a usage, a shared description
 * and an options part, and help and version alike pass through with_line_ends last. Printing and
 * exiting are left to the caller.
 */
#include "main/command_line.h"

#include <string_view>

#ifndef VELDRASK_VERSION
#error "VELDRASK_VERSION (the project's version, such as \"1.0.0\") must be defined by the build"
#endif

namespace veldrask {
namespace {

// The doubled backslash prints as \r, for the shell's printf to turn into the carriage return that
// ends NAME.
constexpr std::string_view kPosixUsage =
    "Usage: veldrask\n"
    "       printf 'NAME\\r' | veldrask > LOG\n";
constexpr std::string_view kWindowsUsage =
    "Usage: veldrask\n"
    "       echo NAME| veldrask > log.txt\n";

// The 770 bytes are 256 colours of three bytes, 768, and the two of the line end, as the palette
// is written as one line.
constexpr std::string_view kDescription =
    "\n"
    "Converts the 256-colour JASC-PAL text palette NAME.pal into the 770-byte\n"
    "binary palette NAME.BPA beside it. On a terminal it asks for NAME on an\n"
    "80 x 25 text screen; with standard input redirected, NAME is read from it\n"
    "and ends with a carriage return or a line feed. The file's base name has at\n"
    "most eight characters and no dot. The exit status is 0 once the palette is\n"
    "converted.\n"
    "\n"
    "Options:\n";

constexpr std::string_view kPosixOptions =
    "  -h, --help     print this text and exit\n"
    "      --version  print the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "The manual: man veldrask\n";
constexpr std::string_view kWindowsOptions =
    "  /?, -h, --help  print this text and exit\n"
    "      --version   print the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "In PowerShell the program is started as .\\veldrask from its folder.\n"
    "More in README.txt, beside veldrask.exe.\n";

std::string usage(HelpForms forms) {
  const bool windows = forms == HelpForms::kWindows;
  std::string text(windows ? kWindowsUsage : kPosixUsage);
  text += kDescription;
  text += windows ? kWindowsOptions : kPosixOptions;
  return text;
}

// The text with the line ends of its forms: CR LF on Windows, where
// Notepad and `type` expect them of `veldrask /? > help.txt`.
std::string with_line_ends(std::string_view text, HelpForms forms) {
  if (forms != HelpForms::kWindows) return std::string(text);
  std::string out;
  // A sixteenth more holds the added CRs when lines average 16 bytes or more; with shorter lines
  // the string merely grows.
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    // The texts must keep bare line feeds: a CR already in them would be doubled.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv, HelpForms forms) {
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty argument, which matches no option; a string_view cannot be
    // made from a null pointer.
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    const bool windows_help = forms == HelpForms::kWindows && argument == "/?";
    if (argument == "--help" || argument == "-h" || windows_help) {
      return {CommandLine::Action::kPrint, with_line_ends(usage(forms), forms)};
    }
    if (argument == "--version") {
      return {CommandLine::Action::kPrint, with_line_ends(std::string("veldrask ") + VELDRASK_VERSION + "\n", forms)};
    }
  }
  return {};
}

}  // namespace veldrask
