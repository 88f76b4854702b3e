#include "main/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrask {
namespace {

using Action = CommandLine::Action;

// Takes the arguments without the program name. The count is taken before the closing null is
// added, as for main: for -h alone, argc is 2 and argv[2] is null.
CommandLine read(std::vector<const char*> args, HelpForms forms = HelpForms::kPosix) {
  args.insert(args.begin(), "veldrask");
  const int argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  return read_command_line(argc, args.data(), forms);
}

TEST(CommandLine, FirstOptionDecidesAndEverythingElseIsIgnored) {
  const std::string help = read({"--help"}).text;
  const std::string version = std::string("veldrask ") + VELDRASK_VERSION + "\n";
  // The search can match only at position 0, so this asks whether the help starts with the usage
  // line. Without it, an empty help text would equal itself in the cases below.
  ASSERT_EQ(help.rfind("Usage: veldrask\n", 0), 0u) << help;

  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, Action::kRun, ""},
      {{"-h"}, Action::kPrint, help},
      {{"--version"}, Action::kPrint, version},
      {{"", "sunset", "-h", "--version"}, Action::kPrint, help},
      {{"--version", "--help"}, Action::kPrint, version},
      // Only the exact spellings count.
      {{"-help", "--h", "-V", "-v", "--vers", "--version=1", "--HELP", "-h ", "--"}, Action::kRun, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = read(c.args);
    const std::string first = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.action, c.action) << first;
    EXPECT_EQ(line.text, c.text) << first;
  }
}

// A program started with an empty argument vector has no argv[0] either.
TEST(CommandLine, NoArgumentVectorAtAll) {
  // Index 1 is already outside this array, so the count of 0 has to stop the search for options.
  const char* const argv[] = {nullptr};
  EXPECT_EQ(read_command_line(0, argv).action, Action::kRun);
}

// The Windows program's help: /? asks for it too, it shows cmd's commands
// and README.txt where the POSIX one shows a shell's and the manual, and it
// ends its lines with CR LF, as the version does. Elsewhere /? is an
// argument like any other.
TEST(CommandLine, WindowsFormsOfTheHelp) {
  const CommandLine windows = read({"/?"}, HelpForms::kWindows);
  ASSERT_EQ(windows.action, Action::kPrint);
  EXPECT_EQ(windows.text, read({"--help"}, HelpForms::kWindows).text);
  EXPECT_EQ(windows.text, read({"sunset", "-h"}, HelpForms::kWindows).text);
  EXPECT_EQ(read({"/?"}).action, Action::kRun);
  EXPECT_EQ(read({"/h", "-?", "/help"}, HelpForms::kWindows).action, Action::kRun);

  const std::string posix = read({"--help"}).text;
  // CR LF line ends, and no other carriage return.
  std::string lines;
  for (std::size_t at = 0; at < windows.text.size(); ++at) {
    if (windows.text[at] == '\r') {
      ASSERT_EQ(windows.text.substr(at, 2), "\r\n") << at;
      continue;
    }
    ASSERT_TRUE(windows.text[at] != '\n' || (at > 0 && windows.text[at - 1] == '\r')) << at;
    lines += windows.text[at];
  }
  EXPECT_EQ(read({"--version"}, HelpForms::kWindows).text, std::string("veldrask ") + VELDRASK_VERSION + "\r\n");
  EXPECT_EQ(posix.find('\r'), std::string::npos);
  struct Case {
    const char* text;
    bool in_windows;
    bool in_posix;
  };
  const Case cases[] = {
      {"       echo NAME| veldrask > log.txt\n", true, false},
      {"  /?, -h, --help  print this text and exit\n", true, false},
      {"README.txt", true, false},
      {".\\veldrask", true, false},
      {"       printf 'NAME\\r' | veldrask > LOG\n", false, true},
      {"man veldrask", false, true},
      {"Converts the 256-colour JASC-PAL text palette NAME.pal", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines.find(c.text) != std::string::npos, c.in_windows) << c.text;
    EXPECT_EQ(posix.find(c.text) != std::string::npos, c.in_posix) << c.text;
  }
}

}  // namespace
}  // namespace veldrask
