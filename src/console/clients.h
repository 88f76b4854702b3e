// The console as each of its clients in the layers above sees it: the line
// editor, the endings of a run and the events from outside each have one
// narrow interface of their own, which the Console implements. None of them
// reaches the console's parts. The editor's keys are a KeySource of their
// own, which a test can script; the Console's are its Keyboard's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/screen.h"
#include "host/pc_key.h"

namespace veldrask::console {

// The keys of the line editor, one at a time.
class KeySource {
 public:
  // True when a key can be read without waiting.
  virtual bool key_waiting() = 0;
  // The next key, waiting for it: a terminal's whole key, or standard
  // input's next byte as {byte, 0}; nothing once a redirected standard input
  // has run out.
  virtual std::optional<host::PcKey> next_key() = 0;
  // The user asked to stop: ends the run.
  virtual void user_break() = 0;

 protected:
  ~KeySource() = default;
};

// What the line editor draws through, and its keys.
class EditorConsole : public KeySource {
 public:
  // Whether standard input and standard output are the console, each, or
  // redirected.
  virtual bool stdin_is_console() const = 0;
  virtual bool stdout_is_console() const = 0;
  // The cursor's row, 1..25.
  virtual int cursor_row() const = 0;
  // The column the next character goes to: the cursor's, or 81 in the
  // pending wrap after the row's last cell.
  virtual int write_column() const = 0;
  // Moves the cursor; error 5 out of range.
  virtual void move_cursor(int row, int column) = 0;
  // The cursor shown in `shape` while a key is awaited, and hidden again.
  virtual void show_cursor(CursorShape shape) = 0;
  virtual void hide_cursor() = 0;
  // A byte of the typed line on the screen, whatever standard output is;
  // the bell (7) rings instead of being put.
  virtual void echo_char(std::uint8_t code) = 0;
  // A line end on the screen; true when the text area scrolled.
  virtual bool echo_line_end() = 0;
  virtual void ring_bell() = 0;
  // The accepted line to standard output when it is redirected; nothing
  // otherwise. The screen is drawn as it stands first.
  virtual void write_to_redirected_stdout(std::string_view bytes) = 0;

 protected:
  ~EditorConsole() = default;
};

// What the endings of a run do with the console.
class EndingConsole {
 public:
  // The bytes of a report (the fatal report, "*Break*", the key wait's
  // line): to a redirected standard output as they are, otherwise on the
  // screen by the report's own rules (Screen::write_report). The cursor is
  // hidden.
  virtual void write_report(std::string_view bytes) = 0;
  // What was written to standard output, then what changed on the screen,
  // sent on.
  virtual void present() = 0;
  // The terminal given back as it was (modes, cursor, colours); the picture
  // stays.
  virtual void give_back() = 0;
  // The give-back leaves the cursor at the start of a row below the picture
  // (Display::give_back_below_picture).
  virtual void give_back_below_picture() = 0;
  // Every key typed so far dropped.
  virtual void discard_keys() = 0;
  // Waits for a key, which is dropped.
  virtual void wait_for_key() = 0;

 protected:
  ~EndingConsole() = default;
};

// What events from outside do to the drawing on the terminal.
class EventConsole {
 public:
  // The window changed its size: everything is drawn again.
  virtual void handle_resize() = 0;
  // A stop: the terminal given back as it was, the picture left.
  virtual void give_back() = 0;
  // The continue after a stop: the terminal taken over and drawn whole.
  virtual void take_over() = 0;

 protected:
  ~EventConsole() = default;
};

}  // namespace veldrask::console
