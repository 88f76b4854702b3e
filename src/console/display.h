// The drawing of the screen on the user's terminal, when there is one: the
// terminal taken over and given back, the picture brought up to date, the
// bell rung.
#pragma once

#include "console/screen.h"
#include "host/streams.h"
#include "host/terminal.h"

namespace veldrask::console {

class Display {
 public:
  // `terminal` is where `screen` is drawn (null: nowhere); both must outlive
  // the display. The terminal is taken over at once and drawn on at the first
  // present. The destructor gives it back if nobody did.
  Display(const Screen& screen, host::Streams& streams, host::Terminal* terminal);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Sends what was written to standard output, then what changed on the
  // screen to the terminal.
  void present();
  // What changed on the screen to the terminal, unless it was given back:
  // done before anything goes to a redirected standard output, so that when
  // both reach the same terminal (`veldrask | cat`) they arrive in the order
  // they were made, and neither wipes the other.
  void draw();
  // Gives the terminal back as it was (modes, cursor, colours); the picture
  // stays. A later take_over() takes it again and draws everything.
  void give_back();
  // The give-back leaves the cursor at the start of the row below the
  // picture's last used row (the typed text, a message), or where it stands
  // when that is the start of an empty row below them: for an ending that
  // writes no line end of its own (a signal), so that what the shell then
  // writes starts on a row of its own.
  void give_back_below_picture() { below_picture_ = true; }
  void take_over();
  // The window changed its size: draws everything again.
  void handle_resize();
  void ring_bell();

 private:
  // The frame the terminal is given back with.
  host::Frame frame_to_give_back() const;

  const Screen& screen_;
  host::Streams& streams_;
  host::Terminal* terminal_;
  bool given_back_ = false;
  bool below_picture_ = false;
};

}  // namespace veldrask::console
