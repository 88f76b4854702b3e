/*
 * Runs a program or a function in a forked child on a pseudo-terminal and keeps a libvterm screen
 * of what it prints. pump carries the output: it reads the master, appends the bytes to output_,
 * feeds them to the Emulator and writes the emulator's replies back. The waiting methods work by
 * calling pump, so the session's screen and exit state move on only while a test waits. Keys go
 * the other way: the emulator encodes them by the modes the child has set, and they are written to
 * the master.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace veldrask::testing {

namespace {

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Moves i past one character; i must be below text.size(). E2 96 88 has two further bytes: c
// starts as 2, becomes 96h, then 2588h.
std::uint32_t decode_utf8(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i++]);
  if (byte < 0x80) return byte;
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  std::uint32_t c = byte & (0x3F >> extra);
  while (extra-- > 0 && i < text.size()) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return c;
}

// Gives the palette index, -1 for the default colour or -2 for a direct one. The default is tested
// first because libvterm flags it beside the colour's type, so it could pass as indexed too.
int colour_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a direct colour
}

// Packed as RRGGBB; -1 for default and indexed colours, which cannot be mistaken for black, 0.
int colour_rgb(const VTermColor& colour, bool foreground) {
  if (colour_index(colour, foreground) != -2) return -1;
  return (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

VTermColor rgb_colour(int rgb) {
  VTermColor colour;
  vterm_color_rgb(&colour, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb));
  return colour;
}

// Goes on after short and interrupted writes; any other error drops the rest without telling the
// caller.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace

// --- Emulator -----------------------------------------------------------------

Emulator::Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Emulator::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &Emulator::on_settermprop;
  callbacks_.bell = &Emulator::on_bell;
  // libvterm keeps these pointers and copies nothing, so callbacks_ is a member and the Emulator
  // must stay at its address.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Without this the screen ignores a program's switch to the alternate buffer.
  vterm_screen_enable_altscreen(screen_, 1);
  // Comes after the callbacks are set, because the reset reports the cursor's starting properties
  // through on_settermprop.
  vterm_screen_reset(screen_, 1);
}

// Frees the screen and state too, which belong to vt_.
Emulator::~Emulator() { vterm_free(vt_); }

void Emulator::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void Emulator::set_default_colours(int foreground_rgb, int background_rgb) {
  const VTermColor foreground = rgb_colour(foreground_rgb);
  const VTermColor background = rgb_colour(background_rgb);
  vterm_state_set_default_colors(vterm_obtain_state(vt_), &foreground, &background);
}

void Emulator::resize(int rows, int columns) {
  // row_text walks up to columns_, so both sizes must match libvterm's.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

// libvterm hands out key encodings through on_output, the same way as replies to the child's
// queries. Replies still waiting are set aside and put back, so neither mixes with the other.
std::string Emulator::key_bytes(VTermKey key, VTermModifier modifiers) {
  std::string kept = std::move(replies_);
  replies_.clear();
  vterm_keyboard_key(vt_, key, modifiers);
  std::string bytes = std::move(replies_);
  replies_ = std::move(kept);
  return bytes;
}

std::string Emulator::char_bytes(std::uint32_t code_point, VTermModifier modifiers) {
  std::string kept = std::move(replies_);
  replies_.clear();
  vterm_keyboard_unichar(vt_, code_point, modifiers);
  std::string bytes = std::move(replies_);
  replies_ = std::move(kept);
  return bytes;
}

std::string Emulator::take_replies() {
  std::string replies = std::move(replies_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  replies_.clear();
  return replies;
}

// Rows and columns count from 1 here and from 0 in libvterm. A cell never written holds 0 and
// reads as a blank; combining marks after the first code point are left out.
std::uint32_t Emulator::code_point(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

std::string Emulator::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) append_utf8(text, code_point(row, c));
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

// Indexed colour 4 gives foreground 4 and foreground_rgb -1; a direct colour gives -2 and its
// packed value.
Emulator::Style Emulator::style(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  Style style;
  style.foreground = colour_index(cell.fg, true);
  style.background = colour_index(cell.bg, false);
  style.foreground_rgb = colour_rgb(cell.fg, true);
  style.background_rgb = colour_rgb(cell.bg, false);
  style.bold = cell.attrs.bold != 0;
  style.blink = cell.attrs.blink != 0;
  style.reverse = cell.attrs.reverse != 0;
  return style;
}

Emulator::Cursor Emulator::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return Cursor{pos.row + 1, pos.col + 1, cursor_visible_, cursor_shape_, cursor_blinking_};
}

int Emulator::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<Emulator*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursor_blinking_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alternate_screen_ = value->boolean != 0;
      break;
    default:
      break;
  }
  // libvterm keeps a property's new value only when the callback returns nonzero, so ignored
  // properties are accepted as well.
  return 1;
}

int Emulator::on_bell(void* user) {
  ++static_cast<Emulator*>(user)->bells_;
  return 1;
}

void Emulator::on_output(const char* bytes, std::size_t length, void* user) {
  static_cast<Emulator*>(user)->replies_.append(bytes, length);
}

// --- PtySession -------------------------------------------------------------------

PtySession::PtySession(std::vector<std::string> argv, PtyOptions options) : screen_(options.rows, options.columns) {
  start(
      [&argv] {
        std::vector<char*> args;
        for (std::string& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        // The path is used as given, without a PATH search; a relative one counts from
        // options.cwd, already entered by now.
        execv(args[0], args.data());
        // Reached only when execv fails; the message appears on the terminal and start then exits
        // with 127.
        std::perror("execv");
      },
      options);
}

PtySession::PtySession(const std::function<int()>& body, PtyOptions options) : screen_(options.rows, options.columns) {
  start(
      [&body] {
        const int status = body();
        // _exit skips the exit handlers and static destructors copied from the test process, and
        // with them the flushing of C streams, so that is done here.
        std::fflush(nullptr);
        _exit(status);
      },
      options);
}

void PtySession::start(const std::function<void()>& in_child, const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Taken before the child exists, so it can serve as the reference for modes the child changes
  // and restores.
  tcgetattr(slave, &initial_modes_);

  // Everything the child needs is prepared before the fork.
  std::vector<std::pair<std::string, std::string>> env = {
      {"TERM", options.term}, {"LANG", options.locale}, {"LC_ALL", options.locale}};
  for (const char* name : {"PATH", "HOME"}) {
    if (const char* value = std::getenv(name)) env.emplace_back(name, value);
  }
  // Placed last so that a test's entries win: the child sets them in order, overwriting.
  env.insert(env.end(), options.env.begin(), options.env.end());

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // Only a session leader without a controlling terminal can acquire one, so this precedes
    // TIOCSCTTY. Ctrl-C signals and the foreground group depend on it.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    int in = slave;
    int out = slave;
    // Opened before the chdir below, so relative redirection paths count from the test's own
    // directory.
    if (!options.stdin_path.empty()) in = open(options.stdin_path.c_str(), O_RDONLY);
    if (!options.stdout_path.empty()) out = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    // Without redirection all three are the same descriptor, and the repeated closes merely fail.
    for (int fd : {slave, in, out}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    clearenv();
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // Does not return: each of its paths ends in _exit, so in_child below runs only without a job.
    if (options.as_job) run_as_job(in_child, options.leftover_path);
    in_child();
    _exit(127);
  }
  // While the parent held this open, reading the master would not report the end of the child
  // side.
  close(slave);
}

namespace {

// What the next reader of the terminal on standard input would get now,
// read raw and without waiting (a line not ended yet included), into the
// file at `path`.
void save_leftover_input(const std::string& path) {
  termios raw{};
  if (tcgetattr(STDIN_FILENO, &raw) != 0) return;
  cfmakeraw(&raw);
  // With both at 0, read returns 0 at once on an empty queue, which ends the loop below.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW leaves queued input in place; TCSAFLUSH would throw away what is to be saved.
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  std::string left;
  char buffer[4096];
  for (ssize_t got; (got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
    left.append(buffer, static_cast<std::size_t>(got));
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, left);
  close(fd);
}

}  // namespace

// Plays the shell: forks the job, gives it a process group and the terminal, waits, and passes its
// status on. pid_ is therefore this process, not the job.
void PtySession::run_as_job(const std::function<void()>& in_child, const std::string& leftover_path) {
  // The job starts once it is the foreground group, as a shell starts one.
  int ready[2];
  if (pipe(ready) != 0) _exit(125);
  const pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    close(ready[1]);
    char byte = 0;
    // Blocks until the parent's byte arrives, after the terminal has been handed over.
    [[maybe_unused]] const ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    in_child();
    _exit(127);
  }
  close(ready[0]);
  setpgid(job, job);
  // The group must exist first, hence setpgid above. Standard error is used because start ties it
  // to the terminal even when the other two are redirected.
  tcsetpgrp(STDERR_FILENO, job);
  [[maybe_unused]] const ssize_t sent = write(ready[1], "x", 1);
  close(ready[1]);
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {
    if (errno != EINTR) _exit(125);
  }
  if (!leftover_path.empty()) {
    // The terminal back from the ended job, as a shell takes it.
    signal(SIGTTOU, SIG_IGN);
    // This process is now in the background, where the call would stop it with SIGTTOU were that
    // not ignored. Reading the terminal also needs the foreground.
    tcsetpgrp(STDIN_FILENO, getpgrp());
    save_leftover_input(leftover_path);
  }
  // A job killed by SIGINT, signal 2, gives 130, which reap sees as an ordinary exit status.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

pid_t PtySession::foreground_group() const { return tcgetpgrp(master_); }

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    // Blocks, so that no zombie stays behind.
    reap(true);
  }
  if (slave_ >= 0) {
    tcflow(slave_, TCOON);
    close(slave_);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::reap(bool block) {
  // Once waitpid has collected the child its number may be reused, so it is not asked again.
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
    exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

// True only when bytes were read; false means silence for `limit`, a failed poll or the end of the
// child side.
bool PtySession::pump(std::chrono::milliseconds limit) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, static_cast<int>(limit.count()));
  // The exit can be noticed while output is still unread, so callers pump on after exited_ is set.
  reap(false);
  if (ready <= 0) return false;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) {
    // The child side is closed (EIO): nothing more will come.
    if (!exited_) reap(true);
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(got));
  screen_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
  const std::string replies = screen_.take_replies();
  // A child that asked the terminal something, such as the cursor position, may be waiting for
  // this answer.
  if (!replies.empty()) write_all(master_, replies);
  return true;
}

bool PtySession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the clock, so even a timeout of 0 checks once.
    if (condition()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Slices of at most 50 ms let the condition be tested again without output: with 120 ms left
    // and a silent child, pump waits 50, 50 and 20.
    if (!pump(std::min<std::chrono::milliseconds>(left, 50ms)) && exited_) {
      // Drain what is left, then the answer cannot change any more.
      while (pump(0ms)) {}
      return condition();
    }
  }
}

bool PtySession::wait_for_text(int row, std::string_view text, std::chrono::milliseconds timeout) {
  // row_text cuts trailing blanks, so a text ending in blanks is not found at the end of a row.
  return wait_until([&] { return screen_.row_text(row).find(text) != std::string::npos; }, timeout);
}

bool PtySession::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each output starts the quiet period anew. The clock is read only between pumps, so the call
    // can outlast the timeout by about `quiet`.
    if (!pump(quiet)) return true;
  }
  return false;
}

bool PtySession::wait_exit(std::chrono::milliseconds timeout) {
  const bool ended = wait_until([this] { return exited_; }, timeout);
  // wait_until returns as soon as exited_ is set, so the child's last output is collected here.
  while (ended && pump(10ms)) {}
  return ended;
}

void PtySession::send(std::string_view bytes) { write_all(master_, bytes); }

// Encoded by the modes seen so far; a mode switch the child has sent counts only once pumped.
void PtySession::send_key(VTermKey key, VTermModifier modifiers) { send(screen_.key_bytes(key, modifiers)); }

void PtySession::send_text(std::string_view text, VTermModifier modifiers) {
  for (std::size_t i = 0; i < text.size();) send(screen_.char_bytes(decode_utf8(text, i), modifiers));
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel signals the new size to the foreground group with SIGWINCH; the emulator follows
  // before any redrawn output is pumped.
  ioctl(master_, TIOCSWINSZ, &size);
  screen_.resize(rows, columns);
}

termios PtySession::modes() const {
  termios modes{};
  // On Linux the master answers with the child side's modes.
  tcgetattr(master_, &modes);
  return modes;
}

int PtySession::child_side() {
  // Opened on first use and kept until the destructor. O_NOCTTY keeps it from becoming the test's
  // controlling terminal. While it is open the master reports no end, and only reap notices the
  // exit.
  if (slave_ < 0) slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("cannot open the terminal's child side");
  return slave_;
}

// Acts like Ctrl-S and Ctrl-Q; the destructor resumes output in case a test left it stopped.
void PtySession::stop_output(bool stopped) { tcflow(child_side(), stopped ? TCOOFF : TCOON); }

int PtySession::input_queued() {
  // Counted as the child's modes have it: all of it while they are raw.
  int queued = 0;
  if (ioctl(child_side(), TIOCINQ, &queued) != 0) return -1;
  return queued;
}

bool wraps_at_right_margin(Emulator& screen) {
  // On 80 columns A lands in column 80; B goes to row 2 when the screen wraps and overwrites A
  // when it does not.
  screen.feed("\x1b[1;" + std::to_string(screen.columns()) + "HAB");
  return screen.code_point(1, screen.columns()) == 'A' && screen.code_point(2, 1) == 'B';
}

char process_state(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return '\0';
  char text[512] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  // The name in parentheses may itself hold blanks or parentheses, so the last one counts: "42 (a)
  // b) S 1" gives S.
  const char* end_of_name = std::strrchr(text, ')');
  return end_of_name != nullptr && end_of_name + 2 < text + got ? end_of_name[2] : '\0';
}

bool same_modes(const termios& a, const termios& b) {
  // Differences in c_cflag or in other control characters do not count.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VERASE] == b.c_cc[VERASE] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

bool PtySession::press_keys_until_exit() {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    // Sent again every 100 ms or so, since a key that comes before the program is ready may be
    // discarded.
    send("k");
    if (wait_exit(100ms)) return true;
  }
  return false;
}

}  // namespace veldrask::testing
