// The console on real terminal emulation: libvterm fed with what the
// renderer sends, the host terminal in a pseudo-terminal, and the program
// itself in one.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <random>
#include <string>

#include "console/console.h"
#include "fakes/fake_streams.h"
#include "host/ansi/capabilities.h"
#include "host/cp437.h"
#include "host/platform.h"
#include "host/posix/posix_process.h"
#include "host/posix/posix_streams.h"
#include "host/posix/posix_terminal_device.h"
#include "host/posix/signals.h"
#include "host/posix/terminfo.h"
#include "main/main_flow.h"
#include "support/counted_endings.h"
#include "support/dialogue.h"
#include "support/palettes.h"
#include "support/pty_session.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"
#include "support/window.h"

namespace veldrask {
namespace {

using console::Console;
using console::CursorShape;
using host::PcKey;
using testing::Emulator;
using testing::PtyOptions;
using testing::PtySession;
using namespace std::chrono_literals;

// PC colour number to ANSI colour number: bits 0 and 2 swapped.
int ansi(int pc) { return (pc & 0xA) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// The standard PC palette, as a terminal of direct colour shows it.
constexpr int kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Whether the terminal shows the PC colours of a cell.
bool shows_colours(const host::ansi::Capabilities& caps, const Emulator::Style& style, int attribute, bool blank) {
  // The attribute byte holds the foreground in bits 0 to 3 and the background in bits 4 to 6. Bit
  // 7 is blink, which the caller compares itself. For 0x4E this gives foreground 14 and background
  // 4, which ansi() turns into 11 and 1.
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  if (caps.direct_color) {
    // On a blank cell no glyph is drawn, so its foreground can't be seen, and a renderer may leave
    // it as it was. Only the background has to match there.
    return style.background_rgb == kPcRgb[background] && (blank || style.foreground_rgb == kPcRgb[foreground]);
  }
  // A cell left in the terminal's own colours reads -1 here, so it fails even where the picture is
  // black: black has to be set as colour 0.
  if (style.background != ansi(background)) return false;
  if (blank) return true;
  if (caps.colors >= 16) return style.foreground == ansi(foreground);
  // With fewer than 16 colours the bright half of the palette is the base colour plus bold.
  // Foreground 14 is expected as ansi(6), which is 3, in bold; foreground 6 is the same 3 without
  // bold.
  return style.foreground == ansi(foreground & 7) && style.bold == (foreground >= 8);
}

// A console drawn on a scripted terminal whose bytes go on into libvterm.
struct EmulatedConsole {
  // The capabilities are loaded from the same type name the scripted terminal gets, so the checks
  // expect only what that terminal type can show.
  EmulatedConsole(const std::string& type, host::TerminalSize size)
      : scripted(type, size),
        console(streams, &scripted.terminal, endings),
        screen(size.rows, size.columns),
        caps(host::posix::load_capabilities(type)) {}

  void present() {
    console.present();
    flush();
  }
  // The written bytes are cleared once fed. Otherwise the next flush would play them to the
  // emulator again, on top of a screen that has moved on.
  void flush() {
    screen.feed(scripted.device.written());
    scripted.device.clear_written();
  }
  void show_cursor(int first_line, int last_line) { console.show_cursor(CursorShape{first_line, last_line}); }

  // Members are built in the order declared here: the console is handed the streams, the terminal
  // and the endings, so those three must stay above it. They are also destroyed after it.
  host::FakeStreams streams{false, false};
  testing::ScriptedTerminal scripted;
  testing::CountedEndings endings;
  Console console;
  Emulator screen;
  host::ansi::Capabilities caps;
};

// Every cell the terminal shows against the model, and the cursor.
void expect_terminal_shows_model(const EmulatedConsole& e, int top, const std::string& context) {
  const host::Frame& model = e.console.frame();
  // The compared area is at most 25 rows by 80 columns: a window of 40 rows gives 25, one of 24
  // gives 24, one of 12 gives 12. What lies outside is left to expect_outside_area_blank.
  const int rows = std::min(e.screen.rows(), e.screen.rows() >= 24 ? 25 : e.screen.rows());
  const int columns = std::min(e.screen.columns(), 80);
  // Types with fewer than 8 colours are checked for glyphs and blink alone.
  const bool colour = e.caps.colors >= 8;
  int wrong = 0;
  for (int r = 1; r <= rows && top + r - 1 <= 25; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const console::Cell cell = model.at(top + r - 1, c);
      const bool blank = cell.code == ' ' || cell.code == 0;
      const std::uint32_t glyph = host::cp437_code_point(cell.code);
      const Emulator::Style style = e.screen.style(r, c);
      bool ok = e.screen.code_point(r, c) == glyph;
      if (colour) ok = ok && shows_colours(e.caps, style, cell.attribute, blank);
      // Blinking can't be seen on a blank cell either, so a difference there is no error.
      if (!blank) ok = ok && style.blink == ((cell.attribute & 0x80) != 0);
      // Only the first five wrong cells of a call are printed. A picture shifted by one row would
      // otherwise report up to 2000 cells.
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << context << ": cell " << r << "," << c << " shows U+" << std::hex << e.screen.code_point(r, c)
                      << " fg " << std::dec << style.foreground << " bg " << style.background << " blink "
                      << style.blink << ", the model has " << int(cell.code) << " attribute " << int(cell.attribute);
      }
    }
  }
  const int cursor_row = model.cursor_row - top + 1;
  const bool shown = model.cursor_visible && cursor_row >= 1 && cursor_row <= rows;
  const Emulator::Cursor cursor = e.screen.cursor();
  // A terminal without civis cannot hide its cursor.
  if (!e.caps.civis.empty()) {
    EXPECT_EQ(cursor.visible, shown) << context;
  }
  if (shown) {
    EXPECT_EQ(cursor.row, cursor_row) << context;
    // A model column past the right edge is expected at the edge: column 80 on a window of 60
    // columns must show as column 60.
    EXPECT_EQ(cursor.column, std::min({model.cursor_column, 80, e.screen.columns()})) << context;
  }
}

// --- What the renderer sends, on libvterm -------------------------------------

TEST(EmulatedTerminal, TitleBarColoursGlyphsAndBlink) {
  EmulatedConsole e("xterm-256color", {25, 80});
  Console& con = e.console;
  draw_title_bar(con);
  con.move_cursor(3, 1);
  con.write_text("face ");
  // Bytes 0x01, 0x7F and 0xB0 must come out as CP437 pictures, not as control codes. The row below
  // expects them as the UTF-8 of U+263A, U+2302 and U+2591.
  con.write_wrapping("\x01\x7f\xb0");
  // Foreground 31 is colour 15 plus 16, and the added 16 asks for blinking. The checks on row 4
  // therefore expect blink with foreground 15 on ansi(4), which is 1.
  con.set_colors(31, 4);
  con.move_cursor(4, 1);
  con.write_text("blink");
  e.present();

  // The expected text ends with the title although the bar is 80 columns wide, since row_text
  // gives no trailing blanks. The colour of those blanks is what the loop below checks.
  EXPECT_EQ(e.screen.row_text(1), std::string(35, ' ') + "VELDRASK");
  for (int c = 1; c <= 80; ++c) {
    ASSERT_EQ(e.screen.style(1, c).background, 1) << c;  // red
  }
  EXPECT_EQ(e.screen.style(1, 36).foreground, 11);  // bright yellow
  EXPECT_FALSE(e.screen.style(1, 36).blink);
  EXPECT_EQ(e.screen.row_text(3), "face \xe2\x98\xba\xe2\x8c\x82\xe2\x96\x91");
  EXPECT_EQ(e.screen.style(3, 1).foreground, 7);
  EXPECT_EQ(e.screen.style(3, 1).background, 0);
  EXPECT_TRUE(e.screen.style(4, 1).blink);
  EXPECT_EQ(e.screen.style(4, 1).foreground, 15);
  EXPECT_EQ(e.screen.style(4, 1).background, 1);
  // Nothing has called show_cursor, so presenting must leave the cursor hidden.
  EXPECT_FALSE(e.screen.cursor().visible);
  EXPECT_FALSE(e.screen.alternate_screen());
}

TEST(EmulatedTerminal, CursorPositionVisibilityAndShape) {
  EmulatedConsole e("xterm-256color", {25, 80});
  e.console.clear_screen();
  e.console.move_cursor(3, 45);
  e.show_cursor(7, 7);
  e.present();
  EXPECT_TRUE(e.screen.cursor().visible);
  EXPECT_EQ(e.screen.cursor().row, 3);
  EXPECT_EQ(e.screen.cursor().column, 45);
  EXPECT_EQ(e.screen.cursor().shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  e.show_cursor(4, 7);
  e.present();
  EXPECT_EQ(e.screen.cursor().shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  e.console.hide_cursor();
  e.present();
  EXPECT_FALSE(e.screen.cursor().visible);
}

TEST(EmulatedTerminal, RestoreLeavesTheScreenAndPutsTheTerminalBack) {
  EmulatedConsole e("tmux-256color", {25, 80});
  e.console.clear_screen();
  e.console.set_colors(14, 4);
  e.console.write_line("kept");
  e.console.set_colors(7, 0);
  e.console.write_text(std::string(80, '='));  // the pending wrap on row 2
  e.show_cursor(7, 7);
  e.present();
  e.console.hide_cursor();
  // No present() follows hide_cursor() here. give_back() itself has to send what the terminal
  // needs to be left in order, and flush() only carries those bytes to the emulator.
  e.console.give_back();
  e.flush();
  EXPECT_EQ(e.screen.row_text(1), "kept");
  EXPECT_EQ(e.screen.row_text(2), std::string(80, '='));
  // The cursor was hidden just before the end, yet it must be visible again for whatever uses the
  // terminal next. It must still be in column 80, not wrapped onto row 3.
  EXPECT_TRUE(e.screen.cursor().visible);
  EXPECT_EQ(e.screen.cursor().row, 2);
  EXPECT_EQ(e.screen.cursor().column, 80);
  // The terminal's own colours and autowrap are back.
  e.screen.feed("\r\n" + std::string(85, 'w'));
  // The line break leads to row 3, which takes 80 of the 85 letters. The other five reach row 4
  // only if autowrap is on again; without it they would overwrite column 80.
  EXPECT_EQ(e.screen.row_text(4), "wwwww");
  // A background of -1 is the terminal's default, as opposed to black set as colour 0.
  EXPECT_EQ(e.screen.style(3, 1).background, -1);
}

TEST(EmulatedTerminal, EightyByTwentyFourShowsTheTextAreaWithoutScrolling) {
  EmulatedConsole e("xterm-256color", {24, 80});
  e.console.clear_screen();
  for (int r = 1; r <= 25; ++r) {
    e.console.move_cursor(r, 1);
    e.console.write_text("row " + std::to_string(r));
  }
  // This is the bottom right cell of the window, where a plain write can scroll a terminal. The
  // expected row is 6 characters of "row 24", 73 spaces and the "!" in column 80.
  e.console.move_cursor(24, 80);
  e.console.write_text("!");
  e.present();
  EXPECT_EQ(e.screen.row_text(1), "row 1");
  EXPECT_EQ(e.screen.row_text(24), "row 24" + std::string(73, ' ') + "!");
  expect_terminal_shows_model(e, 1, "80x24");
}

TEST(EmulatedTerminal, BottomRightCellWritesWithoutScrolling) {
  EmulatedConsole e("xterm-256color", {25, 80});
  e.console.clear_screen();
  e.console.write_text("first");
  e.console.move_cursor(25, 1);
  // The 80 characters end in the last cell of the last row. A scroll would take "first" off row 1,
  // which is why that row is checked too.
  e.console.write_text(std::string(80, 'z'));
  e.present();
  EXPECT_EQ(e.screen.row_text(1), "first");
  EXPECT_EQ(e.screen.row_text(25), std::string(80, 'z'));
}

TEST(EmulatedTerminal, ResizeRedrawsTheScreen) {
  EmulatedConsole e("xterm-256color", {25, 80});
  e.console.clear_screen();
  e.console.set_colors(14, 4);
  e.console.write_line("title");
  e.console.set_colors(7, 0);
  e.console.write_line("body");
  e.present();
  for (const host::TerminalSize size :
       {host::TerminalSize{30, 100}, host::TerminalSize{12, 60}, host::TerminalSize{25, 80}}) {
    // The device and the emulator take the new size before the console hears of it, because the
    // redraw must be made for the new size and be read by a screen of that size.
    e.scripted.device.set_size(size);
    e.screen.resize(size.rows, size.columns);
    // The garbage overwrites row 1 without the console knowing. A redraw that sent only
    // differences from what it had drawn before would leave it standing.
    e.screen.feed("\x1b[Hgarbage left by the resize");
    // No present() comes after this, so handle_resize() has to send the whole redraw by itself.
    e.console.handle_resize();
    e.flush();
    EXPECT_EQ(e.screen.row_text(1), "title") << size.rows;
    EXPECT_EQ(e.screen.row_text(2), "body") << size.rows;
    expect_terminal_shows_model(e, 1, "after resize to " + std::to_string(size.rows));
  }
}

// The dialogue's screen as the main flow draws it: the title bar, the
// prompt with a typed name, report lines.
void draw_dialogue(Console& con) {
  draw_title_bar(con);
  con.write_text(" JASC palette filename (without extention)? sunset");
  // The first line end closes the answer's row and the second leaves row 4 empty, so the report
  // stands on row 5, as it does when the program runs.
  con.write_line("");
  con.write_line("");
  con.write_line(testing::done_row("SUNSET.BPA"));
}

// On windows of the common sizes and larger, with the terminal types people
// use: past column 80 and below row 25 the window is blank in its own
// colours (the shell's old text erased, nothing in the picture's colours),
// during the run and after it, and row 1 is red exactly over the area's
// columns.
TEST(EmulatedTerminal, OutsideTheAreaIsBlankInTheWindowsOwnColours) {
  const char* const types[] = {"xterm-256color", "tmux-256color",  "screen-256color", "linux",
                               "xterm",          "konsole-direct", "vt100",           "dumb"};
  // The sizes cover a window equal to the area, shorter by a row, smaller both ways, larger both
  // ways, and larger in one direction only.
  const host::TerminalSize sizes[] = {{24, 80}, {25, 80}, {40, 120}, {20, 60}, {30, 80}, {25, 100}};
  for (const char* type : types) {
    for (const host::TerminalSize size : sizes) {
      const std::string context =
          std::string(type) + " " + std::to_string(size.columns) + "x" + std::to_string(size.rows);
      EmulatedConsole e(type, size);
      testing::prepare_window(e.screen);
      draw_dialogue(e.console);
      e.present();
      testing::expect_outside_area_blank(e.screen, context);
      expect_terminal_shows_model(e, 1, context);
      // Erasing what a row had: blanks to the end of the row and amid it.
      e.console.move_cursor(3, 10);
      e.console.write_text(std::string(71, ' '));
      e.console.move_cursor(5, 3);
      e.console.write_text(std::string(20, ' '));
      e.present();
      testing::expect_outside_area_blank(e.screen, context + ", rows erased");
      expect_terminal_shows_model(e, 1, context + ", rows erased");
      if (e.caps.colors >= 8) {
        for (int c = 1; c <= std::min(size.columns, 80); ++c) {
          // 0x4E is the title bar's yellow on red. Passing true for blank compares the red
          // background alone, so letters and spaces take the same check.
          ASSERT_TRUE(shows_colours(e.caps, e.screen.style(1, c), 0x4E, true)) << context << " column " << c;
        }
      }
      e.console.give_back();
      e.flush();
      testing::expect_outside_area_blank(e.screen, context + ", after the end");
      // One wrong combination is enough to look into; going on would bury its messages under those
      // of the remaining types and sizes.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// At the end the cursor may stand on row 25, below the report on row 24: on
// a terminal of 24 rows the terminal scrolls once, in its own colours, so
// that what follows starts below the picture.
TEST(EmulatedTerminal, CursorBelowTheLastRowAtTheEnd) {
  for (const int rows : {24, 25}) {
    EmulatedConsole e("xterm-256color", {rows, 80});
    e.console.clear_screen();
    e.console.move_cursor(24, 1);
    e.console.write_text("Hit any key to return to system");
    e.console.move_cursor(25, 1);
    e.present();
    e.console.give_back();
    e.flush();
    // On 24 rows the scroll lifts the report from row 24 to row 23 and the cursor lands on row 24.
    // On 25 rows nothing moves: the report stays on row 24 and the cursor stands on row 25.
    const int picture_row = rows == 24 ? 23 : 24;
    EXPECT_EQ(e.screen.row_text(picture_row), "Hit any key to return to system") << rows;
    EXPECT_EQ(e.screen.cursor().row, picture_row + 1) << rows;
    EXPECT_EQ(e.screen.cursor().column, 1) << rows;
    // The row that the scroll brings in has the terminal's own background, -1. On 25 rows the
    // cursor's row belongs to the picture and is black, 0.
    EXPECT_EQ(e.screen.style(picture_row + 1, 1).background, rows == 24 ? -1 : 0) << rows;
    e.screen.feed("$ ");
    EXPECT_EQ(e.screen.row_text(picture_row + 1), "$") << rows;
  }
}

// Many operations, presented now and then, on several terminal types and
// sizes: after every present the terminal shows exactly the model.
TEST(EmulatedTerminal, TerminalAlwaysShowsTheModel) {
  struct Setup {
    const char* type;
    host::TerminalSize size;
  };
  const Setup setups[] = {
      {"xterm-256color", {25, 80}},
      {"tmux-256color", {25, 80}},
      {"screen-256color", {25, 80}},
      {"linux", {25, 80}},
      {"xterm", {24, 80}},
      {"vt100", {25, 80}},
      {"xterm-256color", {40, 132}},
      {"xterm-256color", {24, 80}},
      {"konsole-direct", {25, 80}},
      {"tmux-256color", {40, 132}},
      {"screen-256color", {30, 100}},
      {"linux", {30, 100}},
  };
  for (const Setup& setup : setups) {
    EmulatedConsole e(setup.type, setup.size);
    testing::prepare_window(e.screen);
    Console& con = e.console;
    // The fixed seed makes a failing step come back on the next run. It is set anew for each
    // setup, and no pick depends on the setup, so the terminals all go through the same
    // operations. Adding or removing a pick changes everything after it.
    std::mt19937 random(12345);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    con.clear_screen();
    for (int step = 0; step < 400; ++step) {
      switch (pick(0, 11)) {
        case 0:
          // Foregrounds go up to 31, so about half of the choices blink.
          con.set_colors(pick(0, 31), pick(0, 15));
          break;
        case 1:
          con.move_cursor(pick(1, 25), pick(1, 80));
          break;
        case 2:
        case 3: {
          // Up to 90 characters from a random column often run past column 80, which brings the
          // right edge into play.
          std::string text(static_cast<std::size_t>(pick(0, 90)), ' ');
          // About one character in four may be any byte, control codes and 0 included; the others
          // are small letters.
          for (char& ch : text) ch = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick('a', 'z'));
          con.write_text(text);
          break;
        }
        case 4:
          con.write_line(std::string(static_cast<std::size_t>(pick(0, 20)), 'L'));
          break;
        case 5:
          con.echo_char(static_cast<std::uint8_t>(pick(0, 255)));
          break;
        case 6:
          con.advance_to_column(pick(0, 100));
          break;
        case 7:  // a scroll of the text area
          con.move_cursor(24, pick(1, 80));
          con.echo_line_end();
          break;
        case 8:
          // Clearing happens in about one step of 120. If it came as often as the other
          // operations, there would seldom be much on the screen to compare.
          if (pick(0, 9) == 0) con.clear_screen();
          break;
        case 9:
          con.move_cursor(pick(1, 25), pick(1, 80));
          e.show_cursor(pick(0, 1) ? 7 : 4, 7);
          break;
        case 10:
          con.hide_cursor();
          break;
        case 11:
          // Runs of spaces over existing text make the renderer erase, also in the current
          // background colour.
          con.write_text(std::string(static_cast<std::size_t>(pick(1, 30)), ' '));
          break;
      }
      // Presenting after about one step in four lets several changes pile up, so the renderer has
      // to deal with their combined effect and not with one change at a time.
      if (pick(0, 3) == 0) {
        e.present();
        const std::string context = std::string(setup.type) + " " + std::to_string(setup.size.rows) + "x" +
                                    std::to_string(setup.size.columns) + " step " + std::to_string(step);
        expect_terminal_shows_model(e, 1, context);
        testing::expect_outside_area_blank(e.screen, context);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// --- Keys as the terminal sends them ------------------------------------------------

VTermKey function_key(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }

TEST(EmulatedTerminalKeys, KeysReachTheConsoleAsPcKeys) {
  struct Case {
    VTermKey key;
    VTermModifier modifiers;
    PcKey expected;
  };
  // The expected pairs are character code and scan code. Keys without a character have code 0, as
  // in {0, 75} for the left arrow, while Enter has both: {13, 28}.
  const Case cases[] = {
      {VTERM_KEY_LEFT, VTERM_MOD_NONE, {0, 75}},    {VTERM_KEY_RIGHT, VTERM_MOD_NONE, {0, 77}},
      {VTERM_KEY_UP, VTERM_MOD_NONE, {0, 72}},      {VTERM_KEY_DOWN, VTERM_MOD_NONE, {0, 80}},
      {VTERM_KEY_HOME, VTERM_MOD_NONE, {0, 71}},    {VTERM_KEY_END, VTERM_MOD_NONE, {0, 79}},
      {VTERM_KEY_INS, VTERM_MOD_NONE, {0, 82}},     {VTERM_KEY_DEL, VTERM_MOD_NONE, {0, 83}},
      {VTERM_KEY_PAGEUP, VTERM_MOD_NONE, {0, 73}},  {VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, {0, 81}},
      {VTERM_KEY_LEFT, VTERM_MOD_CTRL, {0, 115}},   {VTERM_KEY_RIGHT, VTERM_MOD_CTRL, {0, 116}},
      {VTERM_KEY_END, VTERM_MOD_CTRL, {0, 117}},    {VTERM_KEY_HOME, VTERM_MOD_CTRL, {0, 119}},
      {VTERM_KEY_UP, VTERM_MOD_CTRL, {0, 141}},     {VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL, {0, 118}},
      {function_key(1), VTERM_MOD_NONE, {0, 59}},   {function_key(10), VTERM_MOD_NONE, {0, 68}},
      {function_key(12), VTERM_MOD_NONE, {0, 134}}, {function_key(1), VTERM_MOD_SHIFT, {0, 84}},
      {function_key(5), VTERM_MOD_CTRL, {0, 98}},   {function_key(2), VTERM_MOD_ALT, {0, 105}},
      {VTERM_KEY_TAB, VTERM_MOD_SHIFT, {0, 15}},    {VTERM_KEY_TAB, VTERM_MOD_NONE, {9, 15}},
      {VTERM_KEY_ENTER, VTERM_MOD_NONE, {13, 28}},  {VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, {8, 14}},
      {VTERM_KEY_ESCAPE, VTERM_MOD_NONE, {27, 1}},
  };
  for (const char* type : {"xterm-256color", "tmux-256color"}) {
    EmulatedConsole e(type, {25, 80});
    for (const Case& c : cases) {
      // The emulator encodes the key as a terminal would, and the console must decode those bytes
      // back. Each key is read before the next is added, so a wrong decoding is reported against
      // its own key.
      e.scripted.device.add_input(e.screen.key_bytes(c.key, c.modifiers));
      // A lone Esc is a key once the Esc delay has passed with nothing more.
      if (c.key == VTERM_KEY_ESCAPE) e.scripted.device.add_silence();
      EXPECT_EQ(e.console.next_key(), c.expected) << type << " key " << c.key << " modifiers " << c.modifiers;
    }
    const std::pair<std::uint32_t, VTermModifier> characters[] = {{'a', VTERM_MOD_NONE}, {'a', VTERM_MOD_ALT},
                                                                  {'O', VTERM_MOD_ALT},  {'!', VTERM_MOD_ALT},
                                                                  {'c', VTERM_MOD_CTRL}, {0xE9, VTERM_MOD_NONE}};
    // Alt gives character 0 with a scan code, so Alt-A is {0, 30}, the scan code of plain a. The
    // e-acute arrives as the two UTF-8 bytes 0xC3 and 0xA9, and each becomes a key with scan code
    // 0; the second one is read after the loop.
    const PcKey expected[] = {{'a', 30}, {0, 30}, {0, 24}, {0, 120}, {3, 46}, {0xC3, 0}};
    for (std::size_t i = 0; i < std::size(characters); ++i) {
      e.scripted.device.add_input(e.screen.char_bytes(characters[i].first, characters[i].second));
      // Esc O may still begin a sequence until the Esc delay has passed.
      if (characters[i].first == 'O') e.scripted.device.add_silence();
      EXPECT_EQ(e.console.next_key(), expected[i]) << type << " character " << characters[i].first;
    }
    EXPECT_EQ(e.console.next_key(), (PcKey{0xA9, 0}));  // the second byte of the UTF-8 e-acute
  }
}

// --- The host terminal in a pseudo-terminal ---------------------------------------------

// Runs the console on the real terminal in the child: draws, waits for one
// key, ends. Exit status: the key's character code.
int draw_and_wait_for_a_key() {
  const std::unique_ptr<host::Platform> platform = host::start_platform();
  // Status 200 marks a missing terminal. It can't be mistaken for the keys the tests send, which
  // give 3, 107 and 120.
  if (!platform || platform->terminal() == nullptr) return 200;
  testing::CountedEndings endings;
  Console con(platform->streams(), platform->terminal(), endings);
  struct Redraw final : host::EventHandler {
    explicit Redraw(Console& console) : console(console) {}
    void on_event(const host::Event& event) override {
      if (event.kind == host::EventKind::kResized) console.handle_resize();
    }
    Console& console;
  } redraw(con);
  // The handler is set before anything is drawn, so that a resize during the key wait reaches
  // handle_resize().
  platform->process().set_event_handler(&redraw);
  con.clear_screen();
  con.set_colors(14, 4);
  con.write_line("drawn by the child");
  con.set_colors(7, 0);
  con.write_text("? ");
  con.show_cursor(CursorShape{7, 7});
  const PcKey key = con.next_key().value_or(PcKey{});
  con.hide_cursor();
  con.write_line("");
  con.write_text("bye");
  con.give_back();
  // The handler and the console are locals that go before the platform does, so the platform must
  // let go of the handler first or it would keep a pointer to a destroyed object.
  platform->process().set_event_handler(nullptr);
  return key.char_code;
}

TEST(HostTerminal, RawModeWhileRunningModesBackAfterwards) {
  PtyOptions options;
  options.term = "xterm-256color";
  PtySession session(draw_and_wait_for_a_key, options);
  ASSERT_TRUE(session.wait_for_text(1, "drawn by the child"));
  // The child shows the cursor after its last text and just before the key wait. Seeing only row 1
  // would not prove that the prompt on row 2 is there.
  ASSERT_TRUE(session.wait_until([&] { return session.screen().cursor().visible; }));
  const termios raw = session.modes();
  // Without ISIG Ctrl-C arrives as a byte, without ICANON keys come without waiting for Enter, and
  // without ICRNL Enter stays 13 instead of becoming 10.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(session.screen().cursor().row, 2);
  // The prompt "? " takes columns 1 and 2 of row 2, which leaves the cursor in column 3.
  EXPECT_EQ(session.screen().cursor().column, 3);
  // Ctrl-C is a key, not a signal.
  session.send("\x03");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 3);
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
  // The screen stays, the cursor visible where the output left it.
  EXPECT_EQ(session.screen().row_text(1), "drawn by the child");
  EXPECT_EQ(session.screen().row_text(3), "bye");
  EXPECT_TRUE(session.screen().cursor().visible);
  EXPECT_EQ(session.screen().cursor().row, 3);
  EXPECT_EQ(session.screen().cursor().column, 4);
  EXPECT_FALSE(session.screen().alternate_screen());
}

TEST(HostTerminal, ResizeRedrawsWhileWaitingForAKey) {
  PtyOptions options;
  options.rows = 24;
  options.term = "tmux-256color";
  PtySession session(draw_and_wait_for_a_key, options);
  ASSERT_TRUE(session.wait_for_text(1, "drawn by the child"));
  // The first drawing has to be finished before the screen is spoiled below; its late output could
  // otherwise pass for the redraw.
  ASSERT_TRUE(session.wait_quiet());
  session.resize(30, 100);
  session.screen().feed("\x1b[H\x1b[2Jstale");
  ASSERT_TRUE(session.wait_for_text(1, "drawn by the child"));
  EXPECT_EQ(session.screen().style(1, 1).background, 1);
  EXPECT_EQ(session.screen().row_text(2), "?");
  session.send("x");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 'x');
}

// The far end of the terminal goes away while the program is not in the
// terminal's session, so no hang-up signal comes: the input stays readable
// and reads nothing. A key wait then ends the run instead of spinning.
TEST(HostTerminal, HangUpWithoutASignalEndsTheKeyWait) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    // The block makes the console, terminal and device go away while the slave descriptor is still
    // open; it is closed only afterwards.
    host::posix::SignalPipe signals(false);
    host::posix::PosixProcess process(signals);
    const std::unique_ptr<host::ansi::TerminalDevice> device =
        host::posix::make_terminal_device(slave, false, slave, process);
    const std::unique_ptr<host::Terminal> terminal = host::posix::make_terminal(*device);
    host::FakeStreams streams(false, false);
    testing::CountedEndings endings;
    Console console(streams, terminal.get(), endings);
    // The far end closes only once the console is set up, so the hang-up is met in the middle of a
    // run and not at the start.
    close(master);
    char buffer[16];
    EXPECT_EQ(device->read_available(buffer, sizeof buffer), -1);
    EXPECT_EQ(device->wait_for_input(-1), host::ansi::DeviceWait::kClosed);
    // The second empty poll is the one that waits.
    EXPECT_EQ(console.poll_key(), "");
    // The first empty poll returns as if no key had been pressed. The second one waits, finds the
    // device closed and ends the run, which shows here as RunEnded and one counted hang-up.
    EXPECT_THROW(console.poll_key(), testing::RunEnded);
    EXPECT_EQ(endings.hang_ups, 1);
  }
  close(slave);
}

TEST(HostTerminal, NoTerminalWithoutOneOnEitherStream) {
  testing::TempDir dir;
  dir.write("in", "");
  PtyOptions options;
  options.stdin_path = dir.file("in");
  options.stdout_path = dir.file("out");
  PtySession session(
      [] {
        host::posix::SignalPipe signals(false);
        host::posix::PosixProcess process(signals);
        // The streams asked as the platform asks them.
        const host::posix::StreamKinds kinds = host::posix::ask_stream_kinds();
        const auto device =
            host::posix::open_terminal_device(process, !kinds.stdin_redirected, !kinds.stdout_redirected);
        // The exit status carries the answer out of the child: 0 when no device was opened, 1 when
        // there was one.
        return device == nullptr ? 0 : 1;
      },
      options);
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 0);
}

TEST(HostTerminal, ControlTerminalWhenStandardOutputIsRedirected) {
  testing::TempDir dir;
  PtyOptions options;
  options.stdout_path = dir.file("out");
  PtySession session(draw_and_wait_for_a_key, options);
  // The terminal shows the screen: cleared, with the cursor where the
  // screen's own cursor stands; the written text went to standard output.
  ASSERT_TRUE(session.wait_until([&] { return session.output().find("\x1b[?25h") != std::string::npos; }));
  EXPECT_TRUE(session.screen().cursor().visible);
  EXPECT_EQ(session.screen().row_text(1), "");
  EXPECT_EQ(session.screen().cursor().row, 1);
  EXPECT_EQ(session.screen().cursor().column, 1);
  EXPECT_EQ(session.modes().c_lflag & (ECHO | ICANON), 0u);
  session.send("k");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.exit_code(), 'k');
  // The file holds plain text with CR LF line ends and no escape sequences: colours and cursor
  // moves must not get into redirected output.
  EXPECT_EQ(dir.read("out"), "drawn by the child\r\n? \r\nbye");
  EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
}

// --- The program itself -----------------------------------------------------------------

TEST(Program, SuccessDialogueOnTheTerminal) {
  for (const char* type : {"xterm-256color", "tmux-256color"}) {
    testing::TempDir dir;
    dir.write("sunset.pal", testing::sample_palette_text());
    PtyOptions options;
    options.term = type;
    options.cwd = dir.path();
    PtySession session({VELDRASK_BINARY}, options);
    ASSERT_TRUE(session.wait_for_text(3, "(without extention)?")) << type;
    ASSERT_TRUE(session.wait_until([&] { return session.screen().cursor().visible; })) << type;
    EXPECT_EQ(session.screen().cursor().row, 3);
    // The prompt is 43 characters long and a space follows it, so typing starts in column 45.
    EXPECT_EQ(session.screen().cursor().column, 45);
    EXPECT_EQ(session.screen().cursor().shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    // Typed with the editing keys as the terminal sends them.
    session.send_text("xunset");
    // Home and Del turn "xunset" into "unset". After Ins the "s" must go in before the "u" rather
    // than over it, giving "sunset"; overwriting would give "snset".
    session.send_key(VTERM_KEY_HOME);
    session.send_key(VTERM_KEY_DEL);
    session.send_key(VTERM_KEY_INS);
    session.send_text("s");
    session.send_key(VTERM_KEY_END);
    // The edited name is awaited before Enter is sent, so an editing error shows up here and not
    // as a missing file later.
    ASSERT_TRUE(session.wait_for_text(3, "? sunset")) << type;
    session.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(session.wait_for_text(8, testing::kExitRow)) << type;
    EXPECT_EQ(session.screen().row_text(1), std::string(35, ' ') + "VELDRASK");
    EXPECT_EQ(session.screen().style(1, 1).background, 1);
    EXPECT_EQ(session.screen().style(1, 36).foreground, 11);
    EXPECT_EQ(session.screen().row_text(5), testing::done_row("SUNSET.BPA"));
    EXPECT_FALSE(session.screen().cursor().visible);
    session.send("q");
    ASSERT_TRUE(session.wait_exit()) << type;
    EXPECT_EQ(session.exit_code(), 0);
    // The name was typed in small letters, and the file must be found under its capital name,
    // which matters where file names are case-sensitive.
    EXPECT_TRUE(dir.exists("SUNSET.BPA"));
    EXPECT_TRUE(testing::same_modes(session.modes(), session.initial_modes()));
    EXPECT_EQ(session.screen().row_text(8), testing::kExitRow);
    EXPECT_TRUE(session.screen().cursor().visible);
    // The cursor ends on the row below the exit line on row 8, so a shell prompt would start there
    // without writing over the report.
    EXPECT_EQ(session.screen().cursor().row, 9);
    EXPECT_FALSE(session.screen().alternate_screen());
  }
}

}  // namespace
}  // namespace veldrask
