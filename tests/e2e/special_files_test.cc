// Names that are no disk files, in a batch run: a FIFO or a socket named as
// the palette or as the binary palette is refused with 68 "Device
// unavailable" at once, where an ordinary open of a FIFO would wait for a
// peer for ever, and no output file is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/palettes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace veldrask {
namespace {

const std::string kProgram = VELDRASK_BINARY;

TEST(SpecialFiles, FifosAndSocketsUnderEitherNameAreRefusedAtOnce) {
  const struct {
    const char* entry;  // the entry that is no file
    bool fifo;          // else a socket
  } rows[] = {{"p.pal", true}, {"P.BPA", true}, {"p.pal", false}, {"P.BPA", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.entry) + (row.fifo ? " as a FIFO" : " as a socket"));
    testing::TempDir dir;
    if (std::string(row.entry) == "P.BPA") dir.write("p.pal", testing::sample_palette_text());
    if (row.fifo) {
      dir.make_fifo(row.entry);
    } else {
      dir.make_socket(row.entry);
    }
    // Killed after 3 s: a run that waits in an open does not end by itself.
    const testing::BatchResult result = testing::run_batch(kProgram, dir.path(), "p\r", 3);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 68);
    EXPECT_NE(result.output.find("Device unavailable in module JASC"), std::string::npos) << result.output;
    // No binary palette was made, and the entry is what it was.
    EXPECT_FALSE(std::filesystem::is_regular_file(dir.file("P.BPA")));
    const std::filesystem::file_status status = std::filesystem::status(dir.file(row.entry));
    EXPECT_EQ(status.type(), row.fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::socket);
  }
}

}  // namespace
}  // namespace veldrask
