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
#include "support/dialogue.h"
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
  std::vector<std::string> names;  // in the working folder
  std::size_t open_handles;
  std::vector<int> calls;  // by call kind
};

const std::string kOldBytes(1000, 'o');

// One batch run; `inject` scripts the failures before it starts. `named`:
// temporary files get a hidden name, as on hosts without unnamed files.
template <typename Inject>
Outcome run(Inject inject, bool old_file = false, bool named = false) {
  host::FakeFileSystem fs;
  if (named) fs.use_named_temporaries();
  fs.add_file("/WORK/sunset.pal", testing::sample_palette_text());
  if (old_file) fs.add_file("/WORK/SUNSET.BPA", kOldBytes);
  fs.set_working_directory("/WORK");
  inject(fs);
  host::FakeStreams streams(true, true, "sunset\r");
  RunServices services(streams, fs, nullptr);
  const int code = termination::run_program(services.termination, [&services] { main_flow(services); }).code;
  std::vector<int> calls;
  for (std::size_t kind = 0; kind < host::kFsCallKinds; ++kind) calls.push_back(fs.calls(static_cast<FsCall>(kind)));
  return {code,
          streams.output(),
          fs.contents("/WORK/SUNSET.BPA"),
          fs.exists("/WORK/SUNSET.BPA"),
          fs.names("/WORK"),
          fs.open_handles(),
          calls};
}

// What every run must hold, whatever failed.
void expect_sound(const Outcome& outcome, const std::string& what, bool old_file) {
  SCOPED_TRACE(what);
  EXPECT_EQ(outcome.open_handles, 0u);
  // No temporary file is left, whatever happened.
  const std::vector<std::string> names = old_file || outcome.exit_code == 0
                                             ? std::vector<std::string>{"SUNSET.BPA", "sunset.pal"}
                                             : std::vector<std::string>{"sunset.pal"};
  EXPECT_EQ(outcome.names, names);
  if (outcome.exit_code == 0) {
    // Success is reported only with the file written whole.
    EXPECT_EQ(outcome.file, testing::sample_palette_bytes());
    return;
  }
  // A failure leaves the old file exactly as it was.
  if (old_file) {
    EXPECT_EQ(outcome.file, kOldBytes);
  }
  static const std::set<int> kFileErrors = {52, 53, 57, 61, 64, 67, 68, 70, 71, 72, 75, 76};
  EXPECT_EQ(kFileErrors.count(outcome.exit_code), 1u) << "exit code " << outcome.exit_code;
  const std::string report = "\r\n" + std::string(message_text(outcome.exit_code)) + " in module JASC     at address ";
  EXPECT_NE(outcome.output.find(report), std::string::npos) << outcome.output;
  // The announcement lines come before the writer runs, so they may stand
  // above a report; the program never reaches its final prompt.
  EXPECT_EQ(outcome.output.find(testing::kExitRow), std::string::npos);
}

// A failure the run takes as an answer rather than as an error: a name not
// found by its exact spelling is looked for in its folder's listing, and the
// output name's entry (the third status call) that says there is none is a
// new name, which an old file there then keeps from being replaced (75); an
// old file whose temporary file gets no room, no right or no name (the
// second close is the temporary's), or whose properties cannot be carried
// over, is written in place.
bool taken_as_an_answer(FsCall call, int nth, host::Fault fault, bool old_file) {
  using host::Fault;
  const bool in_place_instead = fault == Fault::kAccessDenied || fault == Fault::kSharingViolation ||
                                fault == Fault::kNoSpace || fault == Fault::kExists;
  switch (call) {
    case FsCall::kStatus:
      return fault == Fault::kNotFound && !(old_file && nth == 3);
    case FsCall::kClose:
      return old_file && nth == 2 && in_place_instead;
    case FsCall::kCreate:
    case FsCall::kRename:
      return old_file && in_place_instead;
    case FsCall::kWrite:
      return old_file && fault == Fault::kNoSpace;
    case FsCall::kProperties:
      return old_file && fault == Fault::kAccessDenied;
    default:
      return false;
  }
}

TEST(FaultInjection, EveryCallFailingWithEveryFault) {
  for (const bool named : {false, true}) {
    for (const bool old_file : {false, true}) {
      const Outcome clean = run([](host::FakeFileSystem&) {}, old_file, named);
      ASSERT_EQ(clean.exit_code, 0);
      ASSERT_EQ(clean.file, testing::sample_palette_bytes());
      for (std::size_t kind = 0; kind < host::kFsCallKinds; ++kind) {
        const auto call = static_cast<FsCall>(kind);
        // Each call of this kind that a clean run makes, failing in turn.
        for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
          for (int f = static_cast<int>(host::Fault::kNotFound); f <= static_cast<int>(host::Fault::kOther); ++f) {
            const auto fault = static_cast<host::Fault>(f);
            const Outcome outcome = run([&](host::FakeFileSystem& fs) { fs.fail(call, nth, fault); }, old_file, named);
            const std::string what = "call kind " + std::to_string(kind) + " #" + std::to_string(nth) + " fault " +
                                     std::to_string(f) + (old_file ? " over an old file" : "") +
                                     (named ? ", named temporaries" : "");
            expect_sound(outcome, what, old_file);
            EXPECT_EQ(outcome.exit_code == 0, taken_as_an_answer(call, nth, fault, old_file)) << what;
          }
        }
      }
    }
  }
}

// A full disk: a new name gets 61 and nothing; an old file of 1000 bytes
// takes the new bytes over its own blocks.
TEST(FaultInjection, FullDiskAtEachFlush) {
  for (const bool old_file : {false, true}) {
    for (const std::size_t room : {0, 1, 300, 511, 512, 513, 700, 769}) {
      const Outcome outcome = run([&](host::FakeFileSystem& fs) { fs.limit_disk(room); }, old_file);
      SCOPED_TRACE("room " + std::to_string(room));
      EXPECT_EQ(outcome.exit_code, old_file ? 0 : 61);
      if (!old_file) {
        EXPECT_NE(outcome.output.find("\r\nDisk full in module JASC     at address 0F3A:0137\r\n"), std::string::npos);
      }
      expect_sound(outcome, "room " + std::to_string(room), old_file);
      EXPECT_EQ(outcome.file_exists, old_file);
    }
  }
  EXPECT_EQ(run([](host::FakeFileSystem& fs) { fs.limit_disk(770); }).exit_code, 0);
}

TEST(FaultInjection, ShortWriteAtEachWrite) {
  // Each write call that a clean run makes.
  const int writes = run([](host::FakeFileSystem&) {}).calls[static_cast<std::size_t>(FsCall::kWrite)];
  ASSERT_GE(writes, 1);
  for (int nth = 1; nth <= writes; ++nth) {
    for (const std::size_t count : {0, 1, 257}) {
      const Outcome outcome = run([&](host::FakeFileSystem& fs) { fs.short_write(nth, count); });
      SCOPED_TRACE("write " + std::to_string(nth) + " takes " + std::to_string(count));
      EXPECT_EQ(outcome.exit_code, 61);
      EXPECT_FALSE(outcome.file_exists);
      EXPECT_EQ(outcome.open_handles, 0u);
    }
  }
}

}  // namespace
}  // namespace veldrask
