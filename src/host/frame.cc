/*
 * Works out which part of the PC screen fits a window, scrolling just enough to keep the cursor's
 * row in view.
 */
#include "host/frame.h"

#include <algorithm>

namespace veldrask::host {

ScreenView screen_view(int window_rows, int window_columns, int previous_top, int cursor_row) {
  ScreenView view;
  view.columns = std::clamp(window_columns, 1, kScreenColumns);
  if (window_rows >= kScreenRows) return view;
  if (window_rows >= kTextRows) {
    view.rows = kTextRows;
    return view;
  }
  view.rows = std::max(window_rows, 1);
  int top = previous_top;
  if (cursor_row < top) top = cursor_row;
  // With 10 rows, top 1 and the cursor on row 15, top becomes 6 and rows 6..15 show.
  if (cursor_row > top + view.rows - 1) top = cursor_row - view.rows + 1;
  view.top = std::clamp(top, 1, kScreenRows - view.rows + 1);
  return view;
}

}  // namespace veldrask::host
