// The whole run over the in-memory file system with a failure injected at
// every file-system call where one can happen: each run either converts the
// palette whole or ends with a numbered error and its report.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "error/messages.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_streams.h"
#include "main/main_flow.h"
#include "support/palettes.h"
#include "support/printers.h"
#include "termination/termination.h"

namespace veldrask {
namespace {

using host::FsCall;

struct Outcome {
  int exit_code;
  std::string output;
  std::string file;
  bool file_exists;
  std::size_t open_handles;
  std::vector<int> calls;   // by call kind
};

// One batch run; `inject` scripts the failures before it starts.
template <typename Inject>
Outcome run(Inject inject, bool old_file = false) {
  host::FakeFileSystem fs;
  fs.add_file("/WORK/sunset.pal", testing::sample_palette_text());
  if (old_file) fs.add_file("/WORK/SUNSET.BPA", std::string(1000, 'o'));
  fs.set_working_directory("/WORK");
  inject(fs);
  host::FakeStreams streams(true, true, "sunset\r");
  Runtime rt(streams, fs, nullptr);
  const int code = termination::run_program(rt.termination, [&rt] { main_flow(rt); }).code;
  std::vector<int> calls;
  for (std::size_t kind = 0; kind < host::kFsCallKinds; ++kind) calls.push_back(fs.calls(static_cast<FsCall>(kind)));
  return {code, streams.output(), fs.contents("/WORK/SUNSET.BPA"), fs.exists("/WORK/SUNSET.BPA"),
          fs.open_handles(), calls};
}

// What every run must hold, whatever failed.
void expect_sound(const Outcome& outcome, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(outcome.open_handles, 0u);
  if (outcome.exit_code == 0) {
    // Success is reported only with the file written whole.
    EXPECT_EQ(outcome.file, testing::sample_palette_bytes());
    return;
  }
  static const std::set<int> kFileErrors = {52, 53, 57, 61, 64, 67, 68, 70, 71, 72, 75, 76};
  EXPECT_EQ(kFileErrors.count(outcome.exit_code), 1u) << "exit code " << outcome.exit_code;
  const std::string report = "\r\n" + std::string(message_text(outcome.exit_code)) + " in module JASC     at address ";
  EXPECT_NE(outcome.output.find(report), std::string::npos) << outcome.output;
  // The announcement lines come before the writer runs, so they may stand
  // above a report; the program never reaches its final prompt.
  EXPECT_EQ(outcome.output.find(" Press any key to exit..."), std::string::npos);
}

// A failure the run takes as an answer rather than as an error: a name not
// found by its exact spelling is looked for in its folder's listing, the
// output file's own status only matters when it has one, and the first open
// of the output file that finds none makes it. (A make that answers "exists"
// when nothing was made is caught by the open after it.)
bool taken_as_an_answer(FsCall call, int nth, host::Fault fault) {
  using host::Fault;
  switch (call) {
    case FsCall::status:
      return fault == Fault::kNotFound;
    case FsCall::open:
      return nth == 2 && fault == Fault::kNotFound;
    default:
      return false;
  }
}

TEST(FaultInjection, EveryCallFailingWithEveryFault) {
  for (const bool old_file : {false, true}) {
    const Outcome clean = run([](host::FakeFileSystem&) {}, old_file);
    ASSERT_EQ(clean.exit_code, 0);
    ASSERT_EQ(clean.file, testing::sample_palette_bytes());
    for (std::size_t kind = 0; kind < host::kFsCallKinds; ++kind) {
      const auto call = static_cast<FsCall>(kind);
      // Each call of this kind that a clean run makes, failing in turn.
      for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
        for (int f = static_cast<int>(host::Fault::kNotFound); f <= static_cast<int>(host::Fault::kOther); ++f) {
          const auto fault = static_cast<host::Fault>(f);
          const Outcome outcome = run([&](host::FakeFileSystem& fs) { fs.fail(call, nth, fault); }, old_file);
          const std::string what = "call kind " + std::to_string(kind) + " #" + std::to_string(nth) + " fault " +
                                   std::to_string(f) + (old_file ? " over an old file" : "");
          expect_sound(outcome, what);
          EXPECT_EQ(outcome.exit_code == 0, taken_as_an_answer(call, nth, fault)) << what;
        }
      }
    }
  }
}

TEST(FaultInjection, FullDiskAtEachFlush) {
  for (const bool old_file : {false, true}) {
    for (const std::size_t room : {0, 1, 300, 511, 512, 513, 700, 769}) {
      const Outcome outcome = run([&](host::FakeFileSystem& fs) { fs.limit_disk(room); }, old_file);
      SCOPED_TRACE("room " + std::to_string(room));
      EXPECT_EQ(outcome.exit_code, 61);
      EXPECT_NE(outcome.output.find("\r\nDisk full in module JASC     at address 0F3A:0137\r\n"),
                std::string::npos);
      // The file keeps what the disk took, nothing of the old bytes.
      EXPECT_EQ(outcome.file, testing::sample_palette_bytes().substr(0, room));
      EXPECT_EQ(outcome.open_handles, 0u);
    }
  }
  EXPECT_EQ(run([](host::FakeFileSystem& fs) { fs.limit_disk(770); }).exit_code, 0);
}

TEST(FaultInjection, ShortWriteAtEachWrite) {
  for (int nth = 1; nth <= 2; ++nth) {
    for (const std::size_t count : {0, 1, 257}) {
      const Outcome outcome = run([&](host::FakeFileSystem& fs) { fs.short_write(nth, count); });
      SCOPED_TRACE("write " + std::to_string(nth) + " takes " + std::to_string(count));
      EXPECT_EQ(outcome.exit_code, 61);
      EXPECT_LT(outcome.file.size(), 770u);
      EXPECT_EQ(outcome.open_handles, 0u);
    }
  }
}

}  // namespace
}  // namespace veldrask
