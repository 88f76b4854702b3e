// Which part of the 80 x 25 screen a window shows, on every host.
#include "host/frame.h"

#include <gtest/gtest.h>

namespace veldrask::host {
namespace {

TEST(ScreenView, AWindowShowsAllRowsTheScrollingRowsOrTheRowsAroundTheCursor) {
  const struct {
    int window_rows, window_columns, previous_top, cursor_row;
    ScreenView view;
  } rows[] = {
      // From 25 rows on, the whole screen, whatever the cursor does.
      {25, 80, 1, 25, {1, 25, 80}},
      {40, 120, 7, 3, {1, 25, 80}},
      // 24 rows: those that scroll, with the cursor on row 25 or not.
      {24, 80, 5, 25, {1, 24, 80}},
      // Fewer: the previous rows while the cursor stays in them ...
      {10, 80, 5, 9, {5, 10, 80}},
      {10, 80, 5, 14, {5, 10, 80}},
      // ... moved just far enough to reach it, down or up ...
      {10, 80, 5, 15, {6, 10, 80}},
      {10, 80, 5, 2, {2, 10, 80}},
      // ... never past row 25 nor above row 1.
      {10, 80, 20, 25, {16, 10, 80}},
      {10, 80, 0, 1, {1, 10, 80}},
      // A window with no rows or columns still shows one.
      {0, 0, 3, 3, {3, 1, 1}},
      // A narrower window: its left columns.
      {25, 40, 1, 1, {1, 25, 40}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(screen_view(row.window_rows, row.window_columns, row.previous_top, row.cursor_row), row.view)
        << row.window_rows << " x " << row.window_columns << ", top " << row.previous_top << ", cursor on "
        << row.cursor_row;
  }
}

}  // namespace
}  // namespace veldrask::host
