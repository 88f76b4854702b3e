// The bytes the console sends to a terminal of the VT100 line, on a
// scripted device.
#include <gtest/gtest.h>

#include "support/printable.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "fakes/fake_streams.h"
#include "fakes/fake_terminal_device.h"
#include "host/ansi/glyphs.h"
#include "host/ansi/renderer.h"
#include "host/cp437.h"
#include "host/posix/terminfo.h"
#include "support/scripted_console.h"
#include "support/scripted_terminal.h"

namespace veldrask::host::ansi {
namespace {

using console::Console;
using console::kColumns;
using console::kRows;
using veldrask::testing::printable;

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

using Rig = testing::ScriptedConsole;

const std::string kXtermTakeOver = "\x1b[?7l\x1b[?1h\x1b=\x1b[?2004h\x1b[?25l\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J";

// On a window of the area's size (or one row less), a clear is all it takes.
TEST(Renderer, FirstPresentTakesTheTerminalOverAndClearsIt) {
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{24, 80}}) {
    Rig rig("xterm-256color", size);
    EXPECT_TRUE(rig.device().raw());
    rig.console.clear_screen();
    EXPECT_EQ(printable(rig.present()), printable(kXtermTakeOver)) << size.rows;
    EXPECT_EQ(rig.device().writes().size(), 1u);
    // Nothing changed: nothing is sent.
    EXPECT_EQ(rig.present(), "");
    EXPECT_EQ(rig.device().writes().size(), 0u);
  }
}

TEST(Renderer, OnlyChangedCellsAreSentWithCheapMoves) {
  Rig rig;
  rig.console.clear_screen();
  rig.present();
  rig.console.move_cursor(3, 10);
  rig.console.write_text("x");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[3;10Hx"));
  // The terminal's cursor is known to stand after the x.
  rig.console.write_text("y");
  EXPECT_EQ(printable(rig.present()), "y");
  // Two unchanged blanks are cheaper to write again than to move over.
  rig.console.move_cursor(3, 14);
  rig.console.write_text("z");
  EXPECT_EQ(printable(rig.present()), "  z");
  // Further along the row a relative move is shorter.
  rig.console.move_cursor(3, 40);
  rig.console.write_text("w");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[25Cw"));
  // Column 1 of the next row.
  rig.console.move_cursor(4, 1);
  rig.console.write_text("v");
  EXPECT_EQ(printable(rig.present()), printable("\r\nv"));
}

TEST(Renderer, ColoursAreSentOnlyWhenTheyChange) {
  Rig rig;
  rig.console.clear_screen();
  rig.present();
  rig.console.set_colors(14, 4);
  rig.console.move_cursor(1, 1);
  rig.console.write_text("ab");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[93m\x1b[41mab"));
  rig.console.set_colors(14, 4);
  rig.console.write_text("c");
  EXPECT_EQ(printable(rig.present()), "c");
  rig.console.set_colors(7, 4);
  rig.console.write_text("d");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[37md"));
  // Blink on, then off again: off needs a reset and the colours anew.
  rig.console.set_colors(23, 4);
  rig.console.write_text("e");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[5me"));
  rig.console.set_colors(7, 4);
  rig.console.write_text("f");
  EXPECT_EQ(printable(rig.present()), printable("\x1b(B\x1b[m\x1b[37m\x1b[41mf"));
}

TEST(Renderer, EightColourTerminalsShowBrightForegroundsAsBold) {
  Rig rig("xterm");
  rig.console.clear_screen();
  rig.present();
  rig.console.set_colors(14, 4);
  rig.console.write_text("a");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[1m\x1b[33m\x1b[41ma"));
  rig.console.set_colors(6, 4);
  rig.console.write_text("b");
  EXPECT_EQ(printable(rig.present()), printable("\x1b(B\x1b[m\x1b[33m\x1b[41mb"));
}

TEST(Renderer, StoredControlBytesAreSentAsTheirGlyphs) {
  Rig rig;
  rig.console.clear_screen();
  rig.present();
  for (int code : {1, 7, 8, 27, 127, 0x9b, 0xdb}) rig.console.echo_char(static_cast<std::uint8_t>(code));
  // Code 7 rings the bell; the others are glyphs.
  const std::string sent = rig.present();
  EXPECT_EQ(printable(sent), printable("\xe2\x98\xba\xe2\x97\x98\xe2\x86\x90\xe2\x8c\x82\xc2\xa2\xe2\x96\x88\a"));
}

TEST(Glyphs, NoGlyphIsAControlCharacter) {
  const GlyphTable utf8 = build_glyph_table("UTF-8");
  for (int code = 0; code < 256; ++code) {
    const std::uint32_t c = cp437_code_point(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0)) << "code point of " << code;
    EXPECT_LE(utf8[code].size(), 3u);
    EXPECT_GE(static_cast<unsigned char>(utf8[code][0]), 0x20) << "glyph of " << code;
  }
  // Codesets of several bytes a character (whose box drawing is shown two
  // columns wide) get the ASCII stand-ins too.
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", "EUC-JP", "GB18030", "BIG5"}) {
    const GlyphTable table = build_glyph_table(codeset);
    for (int code = 0; code < 256; ++code) {
      ASSERT_EQ(table[code].size(), 1u) << codeset << " " << code;
      const auto c = static_cast<unsigned char>(table[code][0]);
      EXPECT_TRUE(c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0)) << codeset << " glyph of " << code;
    }
  }
  const GlyphTable ascii = build_glyph_table("ANSI_X3.4-1968");
  EXPECT_EQ(ascii[1], "o");
  EXPECT_EQ(ascii[0xc4], "-");
  EXPECT_EQ(ascii['A'], "A");
  const GlyphTable latin1 = build_glyph_table("ISO-8859-1");
  EXPECT_EQ(latin1[0x81], "\xfc");  // u with diaeresis exists there
  EXPECT_EQ(latin1[0xdb], "#");     // the full block does not
  EXPECT_EQ(build_glyph_table("EUC-JP")[0xc4], "-");
  EXPECT_EQ(utf8[0x1f], "\xe2\x96\xbc");
  EXPECT_EQ(utf8[0xff], "\xc2\xa0");
  EXPECT_EQ(utf8[0], " ");
}

TEST(Renderer, CursorShownWithItsShapeAndHiddenAgain) {
  struct Case {
    const char* type;
    std::string overwrite;  // show_cursor(7, 7) from hidden
    std::string insert;     // then show_cursor(4, 7)
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[3;45H\x1b[?12l\x1b[?25h\x1b[4 q", "\x1b[2 q"},
      {"tmux-256color", "\x1b[3;45H\x1b[34h\x1b[?25h\x1b[4 q", "\x1b[2 q"},
      {"linux", "\x1b[3;45H\x1b[?25h\x1b[?0c\x1b[?2c", "\x1b[?4c"},
      {"screen-256color", "\x1b[3;45H\x1b[34h\x1b[?25h", ""},
      // No Ss in the entry, but a family known to draw the shapes.
      {"rxvt-unicode-256color", "\x1b[3;45H\x1b[?12l\x1b[?25h\x1b[4 q", "\x1b[2 q"},
      // Its own block stays: it draws no underline cursor.
      {"mlterm", "\x1b[3;45H\x1b[?25h", ""},
  };
  for (const Case& c : cases) {
    Rig rig(c.type);
    rig.console.clear_screen();
    rig.present();
    rig.console.move_cursor(3, 45);
    rig.show_cursor(7, 7);
    EXPECT_EQ(printable(rig.present()), printable(c.overwrite)) << c.type;
    rig.show_cursor(4, 7);
    EXPECT_EQ(printable(rig.present()), printable(c.insert)) << c.type;
    rig.console.hide_cursor();
    EXPECT_EQ(printable(rig.present()), printable(posix::load_capabilities(c.type).civis)) << c.type;
  }
}

// The families that take the cursor shapes without saying so in their
// entries, known by name whether or not the entry is installed.
TEST(Capabilities, CursorShapesForFamiliesKnownToTakeThem) {
  for (const char* type : {"rxvt-unicode-256color", "rxvt-unicode", "xterm-kitty", "kitty", "xterm-256color"}) {
    EXPECT_TRUE(posix::load_capabilities(type).ss) << type;
  }
  for (const char* type : {"mlterm", "screen-256color", "vt100", "rxvt-unicodes", "no-such-terminal"}) {
    EXPECT_FALSE(posix::load_capabilities(type).ss) << type;
  }
}

// Keypad transmit mode is on from the take-over (and again after a resume or
// a redraw) and off at every give-back, the crash handler's included; an
// entry without the strings gets nothing of the kind.
TEST(Renderer, KeypadTransmitModeWhileTheTerminalIsTakenOver) {
  struct Case {
    const char* type;
    std::string smkx, rmkx;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"tmux-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"rxvt-unicode-256color", "\x1b=", "\x1b>"},
      {"linux", "", ""},
  };
  for (const Case& c : cases) {
    Rig rig(c.type);
    rig.console.clear_screen();
    const std::string taken = rig.present();
    const std::string rmam = posix::load_capabilities(c.type).rmam;
    EXPECT_EQ(printable(taken.substr(0, rmam.size() + c.smkx.size())), printable(rmam + c.smkx)) << c.type;
    if (c.smkx.empty()) {
      EXPECT_EQ(taken.find("\x1b="), std::string::npos) << c.type;
      EXPECT_EQ(rig.device().give_back_bytes().find("\x1b>"), std::string::npos) << c.type;
    } else {
      EXPECT_NE(rig.device().give_back_bytes().find(c.rmkx), std::string::npos) << c.type;
    }
    rig.device().clear_written();
    rig.console.give_back();
    const std::string given_back = rig.device().written();
    if (!c.rmkx.empty()) {
      EXPECT_NE(given_back.find(c.rmkx), std::string::npos) << c.type;
    }
    EXPECT_EQ(given_back.find("\x1b="), std::string::npos) << c.type;
    // A resume, then a redraw: each takes it over again.
    const std::string mark = c.smkx.empty() ? "\x1b=" : c.smkx;
    const int times = c.smkx.empty() ? 0 : 1;
    rig.device().clear_written();
    rig.console.take_over();
    EXPECT_EQ(count(rig.device().written(), mark), times) << c.type;
    rig.scripted.terminal.redraw_all();
    EXPECT_EQ(count(rig.present(), mark), times) << c.type;
  }
}

TEST(Renderer, PendingWrapCursorStandsInColumnEighty) {
  Rig rig;
  rig.console.move_cursor(2, 1);
  rig.console.write_text(std::string(80, 'x'));
  rig.show_cursor(7, 7);
  const std::string sent = rig.present();
  const std::string tail = "x\x1b[2;80H\x1b[?12l\x1b[?25h\x1b[4 q";
  ASSERT_GE(sent.size(), tail.size());
  EXPECT_EQ(printable(sent.substr(sent.size() - tail.size())), printable(tail));
}

TEST(Renderer, RestorePutsTheTerminalBack) {
  Rig rig;
  rig.console.clear_screen();
  rig.console.move_cursor(3, 45);
  rig.show_cursor(7, 7);
  rig.present();
  rig.console.hide_cursor();
  rig.console.move_cursor(9, 1);
  rig.device().clear_written();
  rig.console.give_back();
  EXPECT_EQ(printable(rig.device().written()),
            printable("\x1b[?25l\x1b[6B\r\x1b(B\x1b[m\x1b[?7h\x1b[?1l\x1b>\x1b[?2004l\x1b[0 q\x1b[?12l\x1b[?25h"));
  EXPECT_FALSE(rig.device().raw());
  // Restoring twice sends nothing more.
  rig.device().clear_written();
  rig.console.give_back();
  EXPECT_EQ(rig.device().written(), "");
  // What a crash handler would write instead.
  EXPECT_EQ(rig.device().give_back_bytes(), "\x1b(B\x1b[m\x1b[?7h\x1b[?1l\x1b>\x1b[?2004l\x1b[0 q\x1b[?12l\x1b[?25h");

  // Resumed after a stop: raw mode again and a redraw from scratch.
  rig.console.take_over();
  EXPECT_TRUE(rig.device().raw());
  EXPECT_EQ(rig.device().written().find("\x1b[?7l\x1b[?1h\x1b="), 0u);
  EXPECT_NE(rig.device().written().find("\x1b[H\x1b[2J"), std::string::npos);
}

TEST(Renderer, BottomRightCellOnlyWithAutowrapOff) {
  Rig rig;
  rig.console.clear_screen();
  rig.present();
  rig.console.move_cursor(25, 80);
  rig.console.write_text("Z");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[25;80HZ"));
  // After the last column the cursor position is not trusted.
  rig.console.move_cursor(25, 79);
  rig.console.write_text("Y");
  EXPECT_EQ(printable(rig.present()), printable("\x1b[25;79HY"));

  // A terminal that wraps and cannot be told not to: the cell is left out.
  FakeTerminalDevice device("vt100-like", {25, 80});
  Capabilities caps = builtin_capabilities();
  caps.rmam.clear();
  caps.smam.clear();
  Renderer renderer(device, caps, build_glyph_table("UTF-8"), posix::terminfo_parameters);
  Frame frame;
  frame.at(25, 80).code = 'Z';
  frame.at(25, 79).code = 'Y';
  renderer.present(frame);
  EXPECT_NE(device.written().find('Y'), std::string::npos);
  EXPECT_EQ(device.written().find('Z'), std::string::npos);
}

// Bracketed paste is on from the take-over (and again after a resume) and
// off at every give-back, the crash handler's included: the entry's BE and
// BD, else the xterm forms for the families of the xterm line whose entries
// leave them out, and nothing for the others.
TEST(Renderer, BracketedPasteWhileTheTerminalIsTakenOver) {
  const std::string on = "\x1b[?2004h";
  const std::string off = "\x1b[?2004l";
  struct Case {
    const char* type;
    bool marks;
  };
  const Case cases[] = {
      {"xterm-256color", true},  {"tmux-256color", true}, {"rxvt-unicode-256color", true},
      {"screen-256color", true}, {"xterm-kitty", true},   {"no-such-terminal", true},
      {"linux", false},          {"vt100", false},        {"dumb", false},
  };
  for (const Case& c : cases) {
    Rig rig(c.type);
    rig.console.clear_screen();
    const std::string taken = rig.present();
    EXPECT_EQ(count(taken, on), c.marks ? 1 : 0) << c.type;
    EXPECT_EQ(count(rig.device().give_back_bytes(), off), c.marks ? 1 : 0) << c.type;
    rig.device().clear_written();
    rig.console.give_back();
    EXPECT_EQ(count(rig.device().written(), off), c.marks ? 1 : 0) << c.type;
    EXPECT_EQ(count(rig.device().written(), on), 0) << c.type;
    rig.device().clear_written();
    rig.console.take_over();
    EXPECT_EQ(count(rig.device().written(), on), c.marks ? 1 : 0) << c.type;
    if (!c.marks) {
      EXPECT_EQ(taken.find("2004"), std::string::npos) << c.type;
    }
  }
}

// Entries without erase or cursor strings (dumb has neither, vt100 no
// cursor strings) get the ANSI forms, as for the cursor's moves: the window
// is erased around the picture, and the cursor is hidden and shown.
TEST(Renderer, TerminalsWithoutEraseOrCursorStringsGetTheAnsiForms) {
  for (const char* type : {"dumb", "vt100"}) {
    Rig rig(type, {30, 120});
    rig.console.clear_screen();
    const std::string taken = rig.present();
    // The cursor hidden first; each row of the area erased from column 81
    // on, then everything below the area (where each lands is checked on
    // an emulator, in the tests of the terminal's window).
    EXPECT_LT(taken.find("\x1b[?25l"), taken.find("\x1b[K")) << type << ": " << printable(taken);
    EXPECT_NE(taken.find("\x1b[1;81H\x1b[K"), std::string::npos) << type << ": " << printable(taken);
    EXPECT_EQ(count(taken, "\x1b[K"), kRows) << type << ": " << printable(taken);
    EXPECT_EQ(count(taken, "\x1b[J"), 1) << type << ": " << printable(taken);
    rig.console.move_cursor(3, 45);
    rig.show_cursor(7, 7);
    EXPECT_EQ(printable(rig.present()), printable("\x1b[3;45H\x1b[?25h")) << type;
    rig.console.hide_cursor();
    EXPECT_EQ(printable(rig.present()), printable("\x1b[?25l")) << type;
  }
}

TEST(Renderer, RowTailsOfBlanksAreErased) {
  Rig rig;
  rig.console.clear_screen();
  rig.console.move_cursor(5, 1);
  rig.console.write_text(std::string(60, 'x'));
  rig.present();
  rig.console.move_cursor(5, 11);
  rig.console.write_text(std::string(50, ' '));
  EXPECT_EQ(printable(rig.present()), printable("\x1b[50D\x1b[K"));
}

TEST(Renderer, TerminalsWithoutBackColourEraseGetTheirBlanksWritten) {
  Rig rig("screen-256color");
  rig.console.set_colors(14, 4);
  rig.console.clear_screen();
  const std::string sent = rig.present();
  EXPECT_EQ(sent.find("\x1b[K"), std::string::npos);
  EXPECT_GE(count(sent, " "), kRows * kColumns);
  EXPECT_EQ(rig.present(), "");
}

TEST(Renderer, EightyByTwentyFourShowsRowsOneToTwentyFour) {
  Rig rig("xterm-256color", {24, 80});
  rig.console.clear_screen();
  rig.console.move_cursor(24, 1);
  rig.console.write_text("row24");
  rig.console.move_cursor(25, 1);
  rig.console.write_text("row25");
  const std::string sent = rig.present();
  EXPECT_NE(sent.find("row24"), std::string::npos);
  EXPECT_EQ(sent.find("row25"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[25;"), std::string::npos);
  // A cursor on row 25 is not shown.
  rig.console.move_cursor(25, 3);
  rig.show_cursor(7, 7);
  EXPECT_EQ(rig.present(), "");
}

TEST(Renderer, SmallTerminalShowsTheRowsAroundTheCursor) {
  Rig rig("xterm-256color", {10, 40});
  rig.console.clear_screen();
  for (int r = 1; r <= 20; ++r) rig.console.write_line("line " + std::to_string(r) + std::string(50, '.'));
  // The cursor is on row 21: rows 12 to 21 are shown, cut at 40 columns.
  const std::string sent = rig.present();
  EXPECT_NE(sent.find("line 12"), std::string::npos);
  EXPECT_NE(sent.find("line 20"), std::string::npos);
  EXPECT_EQ(sent.find("line 11"), std::string::npos);
  EXPECT_EQ(sent.find(std::string(34, '.')), std::string::npos);
  // The view follows the cursor up.
  rig.console.move_cursor(3, 1);
  const std::string moved = rig.present();
  EXPECT_NE(moved.find("line 3"), std::string::npos);
  EXPECT_NE(moved.find("line 12"), std::string::npos);
  EXPECT_EQ(moved.find("line 13"), std::string::npos);
}

// After a change of size everything is drawn again, in one write: with a
// clear where the window lies within the 80 x 25 area, else with an erase
// of each of the area's rows that stops at column 80.
TEST(Renderer, ResizeClearsAndRedraws) {
  Rig rig;
  rig.console.clear_screen();
  rig.console.write_line("hello");
  rig.present();
  rig.device().set_size({24, 80});
  rig.device().clear_written();
  rig.console.handle_resize();
  EXPECT_NE(rig.device().written().find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(rig.device().written().find("hello"), std::string::npos);
  EXPECT_EQ(rig.device().writes().size(), 1u);

  // A larger window: no clear, which would colour the cells outside the
  // area; those are erased in the terminal's own colours first (to the end
  // of each row from column 81, then everything below row 25), and the
  // area's rows on their own.
  rig.device().set_size({30, 100});
  rig.device().clear_written();
  rig.console.handle_resize();
  const std::string sent = rig.device().written();
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
  const std::size_t default_colours = sent.find("\x1b(B\x1b[m\x1b[1;81H\x1b[K");
  ASSERT_NE(default_colours, std::string::npos) << printable(sent);
  EXPECT_EQ(count(sent, "\x1b[K"), kRows);
  const std::size_t below = sent.find("\x1b[J");
  ASSERT_NE(below, std::string::npos) << printable(sent);
  EXPECT_GT(below, default_colours);
  // Every erase outside comes before the first PC colour is set.
  EXPECT_LT(below, sent.find("\x1b[37m"));
  EXPECT_EQ(count(sent, "\x1b[80X"), kRows);
  EXPECT_NE(sent.find("hello"), std::string::npos);
  EXPECT_EQ(rig.device().writes().size(), 1u);
}

// Blanks amid a row are erased where that is shorter than writing them,
// and the tail of a row is erased to its end only where the row ends at
// column 80.
TEST(Renderer, BlankRunsAreErasedWithinTheArea) {
  Rig rig;
  rig.console.set_colors(14, 4);
  rig.console.clear_screen();
  rig.present();
  rig.console.move_cursor(1, 1);
  rig.console.write_text(std::string(35, 'x') + "VELDRASK" + std::string(37, 'x'));
  rig.present();
  rig.console.move_cursor(1, 1);
  rig.console.write_text(std::string(35, ' '));
  rig.console.move_cursor(1, 44);
  rig.console.write_text(std::string(37, ' '));
  EXPECT_EQ(printable(rig.present()), printable("\x1b[1;1H\x1b[35X\x1b[43C\x1b[K"));

  Rig wide("xterm-256color", {40, 120});
  wide.console.set_colors(14, 4);
  wide.console.clear_screen();
  wide.console.move_cursor(1, 1);
  wide.console.write_text(std::string(35, 'x') + "VELDRASK" + std::string(37, 'x'));
  wide.present();
  wide.console.move_cursor(1, 44);
  wide.console.write_text(std::string(37, ' '));
  EXPECT_EQ(printable(wide.present()), printable("\x1b[37D\x1b[37X"));
}

// A terminal of direct colour gets the PC palette as RGB, in the form its
// entry writes; the others keep their own palette's colours.
TEST(Renderer, DirectColourTerminalsGetThePcPaletteAsRgb) {
  struct Case {
    const char* type;
    std::string black_background;  // of the clear: light grey on black
    std::string title;             // yellow on red
  };
  const Case cases[] = {
      {"xterm-direct", "\x1b[38:2::170:170:170m\x1b[48:2::0:0:0m", "\x1b[38:2::255:255:85m\x1b[48:2::170:0:0m"},
      {"xterm-direct2", "\x1b[38:2:170:170:170m\x1b[48:2:0:0:0m", "\x1b[38:2:255:255:85m\x1b[48:2:170:0:0m"},
      {"xterm-direct256", "\x1b[38:2::170:170:170m\x1b[48:2::0:0:0m", "\x1b[38:2::255:255:85m\x1b[48:2::170:0:0m"},
      {"konsole-direct", "\x1b[38;2;170;170;170m\x1b[48;2;0;0;0m", "\x1b[38;2;255;255;85m\x1b[48;2;170;0;0m"},
      {"xterm-256color", "\x1b[37m\x1b[40m", "\x1b[93m\x1b[41m"},
  };
  for (const Case& c : cases) {
    Rig rig(c.type);
    rig.console.clear_screen();
    EXPECT_NE(rig.present().find(c.black_background), std::string::npos) << c.type;
    rig.console.set_colors(14, 4);
    rig.console.move_cursor(1, 36);
    rig.console.write_text("VELDRASK");
    EXPECT_EQ(printable(rig.present()), printable("\x1b[35C" + c.title + "VELDRASK")) << c.type;
  }
}

TEST(Capabilities, DirectColourFromTheEntry) {
  for (const char* type :
       {"xterm-direct", "xterm-direct2", "xterm-direct256", "konsole-direct", "mlterm-direct", "tmux-direct"}) {
    EXPECT_TRUE(posix::load_capabilities(type).direct_color) << type;
  }
  for (const char* type : {"xterm-256color", "tmux-256color", "xterm", "linux", "vt100", "no-such-terminal"}) {
    EXPECT_FALSE(posix::load_capabilities(type).direct_color) << type;
  }
  // The RGB form is read off what the capability writes.
  const RgbForm colon =
      rgb_form("\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
               posix::terminfo_parameters);
  EXPECT_EQ(printable(colon.apply(0xFFFF55)), printable("\x1b[38:2::255:255:85m"));
  EXPECT_EQ(printable(colon.apply(0x000000)), printable("\x1b[38:2::0:0:0m"));
  EXPECT_FALSE(rgb_form("\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", posix::terminfo_parameters)
                   .valid());
  EXPECT_FALSE(rgb_form("", posix::terminfo_parameters).valid());
}

TEST(Renderer, BellOnTheTerminalNeverInRedirectedOutput) {
  // The line editor's bell, and a byte 7 written as text.
  for (const bool as_text : {false, true}) {
    Rig rig;
    rig.console.clear_screen();
    rig.present();
    if (as_text) {
      rig.console.write_wrapping("\a");
    } else {
      rig.console.ring_bell();
    }
    EXPECT_EQ(rig.present(), "\a") << as_text;
  }

  Rig redirected("xterm-256color", {25, 80}, true);
  redirected.console.write_wrapping("\a");
  EXPECT_EQ(redirected.streams.output(), "\a");
  EXPECT_EQ(redirected.present().find('\a'), std::string::npos);
  redirected.console.ring_bell();
  EXPECT_NE(redirected.present().find('\a'), std::string::npos);
  EXPECT_EQ(redirected.streams.output(), "\a");
}

// Bells rung less than kBellGap apart sound once, whether within one redraw
// or in redraws one after another (the pieces of a paste that overflows the
// line, on a terminal that marks no pastes); a later one sounds again.
TEST(Renderer, BellsCloseTogetherSoundOnce) {
  Rig rig;
  rig.console.clear_screen();
  rig.present();
  rig.console.ring_bell();
  rig.console.ring_bell();
  EXPECT_EQ(rig.present(), "\a");
  rig.console.ring_bell();
  EXPECT_EQ(rig.present(), "");
  rig.device().let_time_pass(kBellGap);
  rig.console.ring_bell();
  EXPECT_EQ(rig.present(), "\a");
}

// With standard output on the same terminal as the screen (veldrask | cat),
// the screen as it stands reaches the terminal before each write to
// standard output: the start-up clear cannot wipe the prompt, nor a later
// redraw what came through standard output.
TEST(Renderer, ScreenIsDrawnBeforeEachWriteToStandardOutput) {
  struct OrderedStreams final : FakeStreams {
    OrderedStreams() : FakeStreams(false, true) {}
    void write_stdout(std::string_view bytes) override {
      FakeStreams::write_stdout(bytes);
      drawn_before.push_back(device->written());
    }
    FakeTerminalDevice* device = nullptr;
    std::vector<std::string> drawn_before;  // what the terminal had got at each write
  };
  OrderedStreams streams;
  testing::ScriptedTerminal scripted;
  streams.device = &scripted.device;
  testing::CountedEndings endings;
  Console console(streams, &scripted.terminal, endings);
  console.clear_screen();
  console.write_text(" JASC palette filename (without extention)");
  ASSERT_FALSE(streams.drawn_before.empty());
  EXPECT_NE(streams.drawn_before.front().find("\x1b[2J"), std::string::npos);
  // The echo of the typed line, then the line itself to standard output.
  console.echo_char('s');
  console.write_to_redirected_stdout("s");
  EXPECT_EQ(streams.drawn_before.back().back(), 's');
  // The fatal report too.
  console.echo_char('t');
  console.write_report("\r\nFile not found\r\n");
  EXPECT_EQ(streams.drawn_before.back().back(), 't');
  EXPECT_EQ(streams.output(), " JASC palette filename (without extention)s\r\nFile not found\r\n");
}

TEST(Renderer, UnknownTerminalTypeUsesTheBuiltInDefaults) {
  Rig rig("no-such-terminal");
  rig.console.clear_screen();
  rig.console.set_colors(14, 4);
  rig.console.write_text("a");
  const std::string sent = rig.present();
  EXPECT_EQ(printable(sent),
            printable("\x1b[?7l\x1b[?2004h\x1b[?25l\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[1m\x1b[33m\x1b[41ma"));
}

}  // namespace
}  // namespace veldrask::host::ansi
