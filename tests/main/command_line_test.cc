#include "main/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrask {
namespace {

using Action = CommandLine::Action;

CommandLine read(std::vector<const char*> args) {
  args.insert(args.begin(), "veldrask");
  const int argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  return read_command_line(argc, args.data());
}

TEST(CommandLine, FirstOptionDecidesAndEverythingElseIsIgnored) {
  const std::string help = read({"--help"}).text;
  const std::string version = std::string("veldrask ") + VELDRASK_VERSION + "\n";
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
  const char* const argv[] = {nullptr};
  EXPECT_EQ(read_command_line(0, argv).action, Action::kRun);
}

}  // namespace
}  // namespace veldrask
