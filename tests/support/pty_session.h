// A real terminal emulator for tests: libvterm, fed either directly with the
// bytes a renderer wrote (Emulator) or with the output of a process running
// in a pseudo-terminal (PtySession).
//
// Rows and columns are counted from 1, as on the console. Nothing here
// sleeps for a fixed time: every wait pumps the process's output into the
// emulator until a condition holds or a deadline passes.
//
// Typical use:
//
//   testing::PtyOptions options;            // 25 x 80, xterm-256color, C.UTF-8
//   options.term = "tmux-256color";
//   options.cwd = dir.path();
//   testing::PtySession session({VELDRASK_BINARY}, options);
//   ASSERT_TRUE(session.wait_for_text(3, "? "));          // the prompt is up
//   session.send_text("sunset");
//   session.send_key(VTERM_KEY_ENTER);
//   ASSERT_TRUE(session.wait_exit());
//   EXPECT_EQ(session.exit_code(), 0);
//   EXPECT_EQ(session.screen().style(1, 1).background, 1);  // ANSI red
//
// Keys are sent as the terminal itself would send them (vterm_keyboard_key:
// Home as \E[H, Ctrl-Left as \E[1;5D, ...); send() sends raw bytes.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrask::testing {

using namespace std::chrono_literals;

// One libvterm terminal with a screen, UTF-8 input, no alternate screen
// buffer of its own (a program that switches to it is seen doing so).
class Emulator {
 public:
  Emulator(int rows, int columns);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // The bytes a program wrote to the terminal.
  void feed(std::string_view bytes);
  // The terminal's own colours (black on white, say, for a light window);
  // cells in them still report the default (-1).
  void set_default_colours(int foreground_rgb, int background_rgb);
  void resize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // What the terminal sends for a key, or a character typed with modifiers.
  std::string key_bytes(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  std::string char_bytes(std::uint32_t code_point, VTermModifier modifiers = VTERM_MOD_NONE);
  // Answers the terminal gave to queries in the fed bytes (cursor position
  // reports and the like), taken out.
  std::string take_replies();

  // The row as UTF-8, trailing blanks removed.
  std::string row_text(int row) const;
  // The character in a cell (a blank for an empty cell).
  std::uint32_t code_point(int row, int column) const;

  struct Style {
    int foreground = -1;  // palette index; -1 for the terminal's default, -2 for a direct colour
    int background = -1;
    int foreground_rgb = -1;  // 0xRRGGBB of a direct colour; -1 for any other
    int background_rgb = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };
  Style style(int row, int column) const;

  struct Cursor {
    int row = 1;
    int column = 1;
    bool visible = true;
    int shape = 0;  // VTERM_PROP_CURSORSHAPE_*; 0 until set
    bool blinking = true;
  };
  Cursor cursor() const;
  bool alternate_screen() const { return alternate_screen_; }
  int bells() const { return bells_; }

 private:
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static void on_output(const char* bytes, std::size_t length, void* user);

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  bool cursor_blinking_ = true;
  int cursor_shape_ = 0;
  bool alternate_screen_ = false;
  int bells_ = 0;
  std::string replies_;
};

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";  // LANG and LC_ALL of the child
  // Further environment variables of the child, on top of PATH, HOME, TERM
  // and the locale (nothing else of the test's environment is passed on).
  std::vector<std::pair<std::string, std::string>> env;
  std::string cwd;          // empty: the test's own working directory
  std::string stdin_path;   // non-empty: standard input read from this file
  std::string stdout_path;  // non-empty: standard output written to this file
  // The child runs as a shell's foreground job: in a process group of its
  // own under a session leader that waits for it and ends with its status,
  // so that job control can stop it (a session leader's group is orphaned).
  // pid() is then the leader's, foreground_group() the job's.
  bool as_job = false;
  // With as_job: once the job has ended, the session leader reads what is
  // left of the terminal's input, as the shell would get it, into this file
  // (nothing when empty).
  std::string leftover_path;
};

// A child process whose controlling terminal is a new pseudo-terminal, its
// output shown on an Emulator of the same size. The child dumps no core (the
// tests end children by signals that would). The destructor kills a child
// that is still running.
class PtySession {
 public:
  // Runs the program argv[0] with its arguments.
  PtySession(std::vector<std::string> argv, PtyOptions options = {});
  // Runs `body` in a forked copy of the test process (no exec); the value it
  // returns is the child's exit status. For tests of the host layer on a
  // real terminal.
  PtySession(const std::function<int()>& body, PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  Emulator& screen() { return screen_; }
  const Emulator& screen() const { return screen_; }

  // Feeds what arrives within `limit` into the emulator (returns at the
  // first chunk). Returns whether anything arrived.
  bool pump(std::chrono::milliseconds limit);
  static constexpr std::chrono::milliseconds kDeadline{30000};
  // Pumps until `condition` holds; false when the deadline passed first.
  // The default deadlines are long: they only cost time when a test fails,
  // and a sanitizer build on two busy cores can take seconds for a step.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDeadline);
  // Pumps until the row's text contains `text`.
  bool wait_for_text(int row, std::string_view text, std::chrono::milliseconds timeout = kDeadline);
  // Pumps until no byte has arrived for `quiet`.
  bool wait_quiet(std::chrono::milliseconds quiet = 100ms, std::chrono::milliseconds timeout = kDeadline);
  // Pumps until the child has ended and its output is all in.
  bool wait_exit(std::chrono::milliseconds timeout = kDeadline);
  // Answers "Hit any key to return to system", whose wait drops the keys
  // typed before it starts: a key is sent until the program has ended.
  bool press_keys_until_exit();
  bool exited() const { return exited_; }
  // The exit status, or 128 + n for a child ended by signal n; -1 while it runs.
  int exit_code() const { return exit_code_; }

  void send(std::string_view bytes);
  void send_key(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  // Characters typed one after another (UTF-8 text).
  void send_text(std::string_view text, VTermModifier modifiers = VTERM_MOD_NONE);
  // A new window size: the pseudo-terminal's (the child gets SIGWINCH) and
  // the emulator's.
  void resize(int rows, int columns);

  // The terminal modes now, and as they were before the child started.
  termios modes() const;
  const termios& initial_modes() const { return initial_modes_; }

  // The terminal's foreground process group: with as_job, the job's (its
  // process ID), once it has started.
  pid_t foreground_group() const;

  // Every byte the child wrote to the terminal, and how many.
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

  // Stops the child's output as flow control does (a terminal that takes
  // nothing more: the child's writes wait), or lets it go on again.
  void stop_output(bool stopped);

  // The bytes sent to the child that it has not read yet.
  int input_queued();

 private:
  void start(const std::function<void()>& in_child, const PtyOptions& options);
  // In the session leader: runs `in_child` as its foreground job, then ends.
  [[noreturn]] static void run_as_job(const std::function<void()>& in_child, const std::string& leftover_path);
  void reap(bool block);
  // The child's side, opened again (and kept open) for the test's own use.
  int child_side();

  Emulator screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
  termios initial_modes_{};
  std::string output_;
  int slave_ = -1;  // the child's side, opened again by child_side()
};

// Whether the terminal wraps at the right margin (autowrap on), found out by
// writing two characters into the last column of row 1: what they overwrite
// is lost.
bool wraps_at_right_margin(Emulator& screen);

// A process's state letter from /proc ('S', 'R', 'T' when stopped, ...), or
// '\0' when there is no such process.
char process_state(pid_t pid);

// Compares two sets of terminal modes in what a program changes (local,
// input and output flags, VMIN, VTIME, the erase and interrupt characters).
bool same_modes(const termios& a, const termios& b);

}  // namespace veldrask::testing
