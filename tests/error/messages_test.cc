#include "error/messages.h"

#include <gtest/gtest.h>

namespace veldrask {
namespace {

TEST(MessageCatalogue, LooksUpNumberedErrorsAndFixedTexts) {
  EXPECT_EQ(message_text(53), "File not found");
  EXPECT_EQ(message_text(75), "Path/File access error");
  EXPECT_EQ(message_text(14), "Out of string space");
  EXPECT_EQ(message_text(msg::kBreak), "*Break*");
  EXPECT_EQ(message_text(msg::kRedoFromStart), "Redo from start");
  EXPECT_EQ(message_text(msg::kInitializationError), "Error during run-time initialization");
  // Numbers without a text of their own.
  EXPECT_EQ(message_text(1), "Unprintable error");
  EXPECT_EQ(message_text(16), "Unprintable error");  // nothing raises it: no pool of temporary texts
  EXPECT_EQ(message_text(200), "Unprintable error");
  EXPECT_EQ(message_text(255), "Unprintable error");
}

}  // namespace
}  // namespace veldrask
