/*
 * Passes the screen's current frame to the terminal, if there is one, and tracks whether the
 * terminal has been given back. While it is given back, present still flushes standard output but
 * draws nothing.
 */
#include "console/display.h"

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
  // Set before the terminal is called, so that if the call throws, the destructor does not try
  // again.
  given_back_ = true;
  if (terminal_ != nullptr) terminal_->give_back(screen_.frame());
}

void Display::take_over() {
  if (terminal_ == nullptr) return;
  terminal_->take_over();
  terminal_->redraw_all();
  // Must be cleared before present, or draw would skip the terminal.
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
