/*
 * Draws the screen's frame on an optional terminal and tracks who holds it. given_back_ gates both
 * sides: while it is set, draw() does nothing and a second give_back() returns at once, until
 * take_over() clears it. With no terminal, present() still flushes standard output.
 */
#include "console/display.h"

#include <algorithm>
#include <exception>

namespace veldrask::console {

Display::Display(const Screen& screen, host::Streams& streams, host::Terminal* terminal)
    : screen_(screen), streams_(streams), terminal_(terminal) {
  if (terminal_ != nullptr) terminal_->take_over();
}

Display::~Display() {
  try {
    give_back();
  } catch (const std::exception&) {
    // Nothing can be reported any more.
  }
}

void Display::present() {
  streams_.flush_stdout();
  draw();
}

void Display::draw() {
  if (terminal_ != nullptr && !given_back_) terminal_->present(screen_.frame());
}

void Display::give_back() {
  if (given_back_) return;
  // Set before the call, so that if the terminal throws, the destructor does not try again.
  given_back_ = true;
  if (terminal_ != nullptr) terminal_->give_back(frame_to_give_back());
}

host::Frame Display::frame_to_give_back() const {
  host::Frame frame = screen_.frame();
  if (!below_picture_) return frame;
  // A cell is used when it shows a character or a background of its own.
  int last_used = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = frame.at(row, column);
      // 0x70 masks the background bits: a blank with attribute 0x07 is unused, one with 0x17 is
      // used.
      if ((cell.code != ' ' && cell.code != 0) || (cell.attribute & 0x70) != 0) {
        last_used = row;
        break;
      }
    }
  }
  // With row 8 last used, a cursor at row 9, column 1 stays; one at row 5, column 12 goes to row
  // 9.
  if (frame.cursor_row > last_used && frame.cursor_column == 1) return frame;
  // Row 26 is the one below the picture.
  frame.cursor_row = std::max(last_used, frame.cursor_row) + 1;
  frame.cursor_column = 1;
  return frame;
}

void Display::take_over() {
  if (terminal_ == nullptr) return;
  terminal_->take_over();
  terminal_->redraw_all();
  // Cleared before present(), whose draw would otherwise be skipped.
  given_back_ = false;
  present();
}

void Display::handle_resize() {
  if (terminal_ == nullptr) return;
  terminal_->redraw_all();
  present();
}

void Display::ring_bell() {
  if (terminal_ != nullptr) terminal_->ring_bell();
}

}  // namespace veldrask::console
