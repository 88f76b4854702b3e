// The console terminal against a console in memory: what a present writes,
// where the cursor goes, what take_over and give_back do to the console,
// and the keys it reads.
#include "host/windows/console_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "fake_console.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_streams.h"
#include "files/files.h"
#include "host/events.h"
#include "host/windows/windows_process.h"
#include "termination/termination.h"

namespace veldrask::host::windows {
namespace {

using testing::FakeConsole;

constexpr KeyEventRecord kKeyA{true, 1, 'A', 30, 'a', 0};
constexpr KeyEventRecord kLeft{true, 1, 0x25, 75, 0, 0};

// A frame whose every cell differs from its neighbours.
Frame patterned_frame() {
  Frame frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame.at(row, column) = Cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                   static_cast<std::uint8_t>((row * 3 + column) % 0x7F)};
    }
  }
  return frame;
}

class RecordingHandler final : public EventHandler {
 public:
  void on_event(const Event& event) override { events.push_back(event); }
  std::vector<Event> events;
};

bool inside(const ConsoleRect& region, const ConsoleRect& area) {
  return region.left >= area.left && region.right <= area.right && region.top >= area.top &&
         region.bottom <= area.bottom;
}

// The logged writes that fall inside `area`: those of the frame's cells.
std::vector<ConsoleRect> writes_within(const FakeConsole& console, const ConsoleRect& area) {
  std::vector<ConsoleRect> writes;
  for (const ConsoleRect& write : console.writes()) {
    if (inside(write, area)) writes.push_back(write);
  }
  return writes;
}

// Every cell of the window outside `area`, and of the buffer rows `area`
// takes, is blank in `attribute`.
void expect_blank_around(const FakeConsole& console, const ConsoleRect& area, std::uint16_t attribute,
                         const std::string& context) {
  const ConsoleRect window = console.window();
  int wrong = 0;
  for (int y = 0; y < console.buffer_rows(); ++y) {
    for (int x = 0; x < console.buffer_columns(); ++x) {
      const ConsoleRect cell{x, y, x, y};
      const bool around = !inside(cell, area) && (inside(cell, window) || (y >= area.top && y <= area.bottom));
      if (around && console.cell(x, y) != ConsoleCell{L' ', attribute} && ++wrong <= 5) {
        ADD_FAILURE() << context << ": cell " << x << "," << y << " holds "
                      << static_cast<int>(console.cell(x, y).glyph) << " in " << console.cell(x, y).attribute
                      << ", not a blank in " << attribute;
      }
    }
  }
}

// A 120 x 40 window, scrolled to column 10 and row 50 of a larger buffer.
class ConsoleTerminalTest : public ::testing::Test {
 protected:
  static constexpr int kLeftEdge = 10;
  static constexpr int kTopEdge = 50;
  // Where the frame's cells go.
  static constexpr ConsoleRect kArea{kLeftEdge, kTopEdge, kLeftEdge + 79, kTopEdge + 24};
  FakeConsole console{200, 300, ConsoleRect{kLeftEdge, kTopEdge, kLeftEdge + 119, kTopEdge + 39}};
  WindowsProcess process;
  ConsoleTerminal terminal{console, process, true};
};

TEST_F(ConsoleTerminalTest, FirstPresentDrawsAllCellsIntoTheWindowsTopLeftCorner) {
  const Frame frame = patterned_frame();
  terminal.present(frame);
  const std::vector<ConsoleRect> drawn = writes_within(console, kArea);
  ASSERT_EQ(drawn.size(), 25u);
  for (const ConsoleRect& write : drawn) {
    EXPECT_EQ(write.left, kLeftEdge);
    EXPECT_EQ(write.width(), 80);
    EXPECT_EQ(write.height(), 1);
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ConsoleCell& cell = console.cell(kLeftEdge + column - 1, kTopEdge + row - 1);
      ASSERT_EQ(cell.glyph, static_cast<wchar_t>(frame.at(row, column).code)) << row << "," << column;
      ASSERT_EQ(cell.attribute, frame.at(row, column).attribute) << row << "," << column;
    }
  }
  // Beside and below the screen the window and the area's rows are blank in
  // the console's own colours; the rest of the buffer is not touched.
  expect_blank_around(console, kArea, 7, "first present");
  EXPECT_EQ(console.cell(kLeftEdge, kTopEdge + 40).glyph, L'.');
  EXPECT_EQ(console.cell(kLeftEdge, kTopEdge - 1).glyph, L'.');
  EXPECT_EQ(console.cell(kLeftEdge + 120, kTopEdge + 30).glyph, L'.');
}

TEST_F(ConsoleTerminalTest, LaterPresentsWriteOnlyTheSpanOfChangedCells) {
  Frame frame = patterned_frame();
  terminal.present(frame);
  console.clear_log();
  terminal.present(frame);
  EXPECT_TRUE(console.writes().empty());

  frame.at(3, 10).code = '#';
  frame.at(3, 14).attribute = 0x4F;
  frame.at(20, 80).code = '$';
  terminal.present(frame);
  const std::vector<ConsoleRect> expected = {
      {kLeftEdge + 9, kTopEdge + 2, kLeftEdge + 13, kTopEdge + 2},
      {kLeftEdge + 79, kTopEdge + 19, kLeftEdge + 79, kTopEdge + 19},
  };
  EXPECT_EQ(console.writes(), expected);
  EXPECT_EQ(console.cell(kLeftEdge + 9, kTopEdge + 2).glyph, L'#');
  EXPECT_EQ(console.cell(kLeftEdge + 13, kTopEdge + 2).attribute, 0x4F);
}

TEST_F(ConsoleTerminalTest, ChangesTheConsoleCannotShowWriteNothing) {
  Frame frame;
  frame.at(1, 1) = Cell{'x', 0x1E};
  terminal.present(frame);
  console.clear_log();
  frame.at(1, 1).attribute = 0x9E;  // blink is not shown
  frame.at(2, 5).code = 0;          // 0 shows as a blank, like ' '
  terminal.present(frame);
  EXPECT_TRUE(console.writes().empty());
}

TEST_F(ConsoleTerminalTest, AttributesLoseBlinkAndBytesShowTheirGlyphs) {
  struct Case {
    Cell cell;
    ConsoleCell shown;
  };
  const Case cases[] = {
      {{0, 0x9E}, {L' ', 0x1E}},     {{1, 0x07}, {0x263A, 0x07}},   {{2, 0xFF}, {0x263B, 0x7F}},
      {{31, 0x07}, {0x25BC, 0x07}},  {{'A', 0x80}, {L'A', 0x00}},   {{127, 0x07}, {0x2302, 0x07}},
      {{130, 0x07}, {0x00E9, 0x07}}, {{176, 0x07}, {0x2591, 0x07}}, {{219, 0x07}, {0x2588, 0x07}},
      {{224, 0x07}, {0x03B1, 0x07}}, {{255, 0x07}, {0x00A0, 0x07}},
  };
  Frame frame;
  int column = 1;
  for (const Case& c : cases) frame.at(1, column++) = c.cell;
  terminal.present(frame);
  column = 0;
  for (const Case& c : cases) {
    const ConsoleCell& got = console.cell(kLeftEdge + column++, kTopEdge);
    EXPECT_EQ(got, c.shown) << "byte " << int{c.cell.code} << " attribute " << int{c.cell.attribute} << ": glyph "
                            << std::hex << int(got.glyph) << " attribute " << got.attribute;
  }
}

TEST_F(ConsoleTerminalTest, CursorFollowsTheFrameWithItsSizeAndVisibility) {
  Frame frame;
  frame.cursor_visible = true;
  frame.cursor_row = 5;
  frame.cursor_column = 10;
  frame.cursor_shape = CursorShape{7, 7};
  terminal.present(frame);
  EXPECT_EQ(console.cursor_x(), kLeftEdge + 9);
  EXPECT_EQ(console.cursor_y(), kTopEdge + 4);
  EXPECT_EQ(console.cursor_info(), (ConsoleCursor{25, true}));

  frame.cursor_shape = CursorShape{4, 7};
  frame.cursor_column = 80;  // the last column (also where a pending wrap stands)
  terminal.present(frame);
  EXPECT_EQ(console.cursor_x(), kLeftEdge + 79);
  EXPECT_EQ(console.cursor_info(), (ConsoleCursor{100, true}));

  frame.cursor_visible = false;
  terminal.present(frame);
  EXPECT_FALSE(console.cursor_info().visible);
}

TEST_F(ConsoleTerminalTest, TakeOverMakesCtrlCAKeyTurnsQuickEditOffAndGiveBackPutsEverythingBack) {
  using namespace console_mode;
  // QuickEdit and mouse input on, as conhost has them by default.
  const std::uint32_t start_input = FakeConsole::kStartInputMode | kVirtualTerminalInput;
  ASSERT_NE(start_input & kQuickEdit, 0u);
  ASSERT_NE(start_input & kMouseInput, 0u);
  console.set_input_mode(start_input);
  console.set_output_mode(0);
  console.set_cursor(ConsoleCursor{50, true});
  console.set_attributes(0x1E);
  const std::wstring start_title = console.current_title();

  terminal.take_over();
  const std::uint32_t input = console.current_input_mode();
  EXPECT_EQ(input & (kProcessedInput | kLineInput | kEchoInput | kVirtualTerminalInput | kQuickEdit | kMouseInput), 0u);
  // Without the extended flags the console would keep QuickEdit as it was.
  EXPECT_NE(input & kExtendedFlags, 0u);
  EXPECT_NE(input & kWindowInput, 0u);
  EXPECT_NE(console.current_output_mode() & kProcessedOutput, 0u);
  EXPECT_EQ(console.current_title(), L"VELDRASK");
  ASSERT_TRUE(console.crash_give_back().has_value());
  EXPECT_EQ(console.crash_give_back()->input_mode, start_input);
  EXPECT_EQ(console.crash_give_back()->title, start_title);

  Frame frame = patterned_frame();
  frame.cursor_visible = true;
  frame.cursor_shape = CursorShape{4, 7};
  frame.cursor_row = 7;
  frame.cursor_column = 12;
  terminal.present(frame);
  EXPECT_EQ(console.crash_give_back()->end_x, kLeftEdge + 11);
  EXPECT_EQ(console.crash_give_back()->end_y, kTopEdge + 6);
  frame.at(25, 1).code = '!';
  frame.cursor_row = 9;
  frame.cursor_column = 1;
  terminal.give_back(frame);

  EXPECT_EQ(console.cell(kLeftEdge, kTopEdge + 24).glyph, L'!');  // presented first
  EXPECT_EQ(console.current_input_mode(), start_input);
  EXPECT_EQ(console.current_output_mode(), 0u);
  EXPECT_EQ(console.cursor_info(), (ConsoleCursor{50, true}));
  EXPECT_EQ(console.current_attributes(), 0x1E);
  EXPECT_EQ(console.current_title(), start_title);
  // Where the frame has it: the next prompt follows the last line written.
  EXPECT_EQ(console.cursor_x(), kLeftEdge);
  EXPECT_EQ(console.cursor_y(), kTopEdge + 8);
  EXPECT_FALSE(console.crash_give_back().has_value());
}

// At the end the cursor is where the frame has it, whether shown or not, on
// the last column too; the buffer never scrolls for it.
TEST(ConsoleTerminalEnd, CursorIsLeftWhereTheFrameHasIt) {
  struct Case {
    int row;
    int column;
    bool visible;
    int x;
    int y;
  };
  const Case cases[] = {
      {25, 1, true, 0, 24},
      {24, 80, true, 79, 23},
      {3, 44, false, 43, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
    FakeConsole console{80, 25, ConsoleRect{0, 0, 79, 24}};
    WindowsProcess process;
    ConsoleTerminal terminal{console, process, true};
    terminal.take_over();
    Frame frame;
    frame.at(25, 1).code = 'Z';
    frame.cursor_row = c.row;
    frame.cursor_column = c.column;
    frame.cursor_visible = c.visible;
    terminal.give_back(frame);
    EXPECT_EQ(console.lines_scrolled(), 0);
    EXPECT_EQ(console.cell(0, 24).glyph, L'Z');
    EXPECT_EQ(console.cursor_x(), c.x);
    EXPECT_EQ(console.cursor_y(), c.y);
  }
}

// Input records still queued when the console is given back (the rest of a
// paste, put into the input all at once) are discarded: none is left for
// the shell.
TEST(ConsoleTerminalEnd, InputStillQueuedIsDiscarded) {
  FakeConsole console{120, 300, ConsoleRect{0, 0, 119, 29}};
  WindowsProcess process;
  ConsoleTerminal terminal{console, process, true};
  terminal.take_over();
  terminal.present(patterned_frame());
  for (int i = 0; i < 50; ++i) console.type(kKeyA);
  terminal.give_back(patterned_frame());
  EXPECT_EQ(console.events_waiting(), 0u);
}

// Every ending of a run, through the termination as the program has it,
// leaves no input record queued for the shell: those of a paste still there
// when the run ends. The endings with a key wait take their key from the
// paste, the rest with it, and are given back with nothing queued too.
TEST(ConsoleTerminalEnd, EveryEndingLeavesNoInputForTheShell) {
  enum class Ending { kConverted, kRefusedHeader, kFatal, kBreak, kWindowClosed };
  for (const Ending ending :
       {Ending::kConverted, Ending::kRefusedHeader, Ending::kFatal, Ending::kBreak, Ending::kWindowClosed}) {
    SCOPED_TRACE(static_cast<int>(ending));
    FakeConsole console{120, 300, ConsoleRect{0, 0, 119, 29}};
    WindowsProcess process;
    ConsoleTerminal terminal{console, process, true};
    FakeStreams streams(false, false);
    FakeFileSystem file_system;
    // The keyboard ends the run through the termination, as in the program:
    // made after the console, which is made with its endings.
    std::optional<termination::Termination> made;
    struct PassedOn final : console::RunEndings {
      explicit PassedOn(std::optional<termination::Termination>& to) : to_(to) {}
      void user_break() override { to_->user_break(); }
      void input_ran_out() override { to_->input_ran_out(); }
      void hung_up() override { to_->hung_up(); }
      std::optional<termination::Termination>& to_;
    } endings(made);
    console::Console screen(streams, &terminal, endings);
    files::Channels channels(file_system);
    termination::Termination& termination = made.emplace(screen, channels, streams);
    screen.clear_screen();
    screen.present();
    for (int i = 0; i < 40; ++i) console.type(kKeyA);
    // A key wait drops what was typed before it (the break drops it once
    // more before), and the paste goes on during the wait.
    const bool waits = ending == Ending::kFatal || ending == Ending::kBreak;
    for (int i = 0; i < 40 && waits; ++i) console.type_after_flush(kKeyA, ending == Ending::kBreak ? 2 : 1);
    int code = -1;
    try {
      switch (ending) {
        case Ending::kConverted:
          termination.end_program();
        case Ending::kRefusedHeader:
          termination.end_program(termination::kExitRejected);
        case Ending::kFatal:
          termination.fatal_error_report(err::kFileNotFound);
        case Ending::kBreak:
          termination.user_break();
        case Ending::kWindowClosed:
          termination.end_by_signal(kHangUpSignal);
      }
    } catch (const termination::ProgramExit& exit) {
      code = exit.code;
    }
    EXPECT_NE(code, -1);
    EXPECT_EQ(console.events_waiting(), 0u);
  }
}

// Given back with the cursor on row 26: at the start of the buffer row below
// the area, where the buffer has one; else on the area's last row.
TEST(ConsoleTerminalEnd, RowTwentySixIsTheBufferRowBelowTheArea) {
  for (const int buffer_rows : {300, 25}) {
    FakeConsole console{80, buffer_rows, ConsoleRect{0, 0, 79, 24}};
    WindowsProcess process;
    ConsoleTerminal terminal{console, process, true};
    terminal.take_over();
    Frame frame = patterned_frame();
    frame.cursor_row = 26;
    frame.cursor_column = 1;
    terminal.give_back(frame);
    EXPECT_EQ(console.lines_scrolled(), 0) << buffer_rows;
    EXPECT_EQ(console.cursor_x(), 0) << buffer_rows;
    EXPECT_EQ(console.cursor_y(), buffer_rows > 25 ? 25 : 24) << buffer_rows;
    EXPECT_EQ(console.cell(0, 24).glyph, static_cast<wchar_t>(frame.at(25, 1).code)) << buffer_rows;
  }
}

// A buffer smaller than the screen (a small terminal under Wine, a pseudo
// console without scrollback): the window is all of it.
TEST(ConsoleTerminalSmallWindow, ShowsTheRowsAroundTheCursorAndTheLeftColumns) {
  FakeConsole console{60, 10, ConsoleRect{0, 0, 59, 9}};
  WindowsProcess process;
  ConsoleTerminal terminal{console, process, true};
  Frame frame = patterned_frame();
  frame.cursor_visible = true;
  frame.cursor_row = 20;
  frame.cursor_column = 70;
  terminal.present(frame);
  ASSERT_EQ(console.writes().size(), 10u);
  EXPECT_EQ(console.writes().front().width(), 60);
  // Rows 11..20 fill the window; the cursor is on its last row.
  EXPECT_EQ(console.cell(0, 0).glyph, static_cast<wchar_t>(frame.at(11, 1).code));
  EXPECT_EQ(console.cell(59, 9).glyph, static_cast<wchar_t>(frame.at(20, 60).code));
  EXPECT_EQ(console.cursor_x(), 59);
  EXPECT_EQ(console.cursor_y(), 9);

  // The window keeps its rows while the cursor stays inside them.
  console.clear_log();
  frame.cursor_row = 12;
  frame.at(12, 1).code = '*';
  terminal.present(frame);
  EXPECT_EQ(console.writes(), (std::vector<ConsoleRect>{{0, 1, 0, 1}}));
  EXPECT_EQ(console.cursor_y(), 1);
}

TEST(ConsoleTerminalSmallWindow, TwentyFourRowsShowRowsOneToTwentyFour) {
  FakeConsole console{80, 24, ConsoleRect{0, 0, 79, 23}};
  WindowsProcess process;
  ConsoleTerminal terminal{console, process, true};
  Frame frame = patterned_frame();
  frame.cursor_row = 25;
  terminal.present(frame);
  EXPECT_EQ(console.writes().size(), 24u);
  EXPECT_EQ(console.cell(0, 23).glyph, static_cast<wchar_t>(frame.at(24, 1).code));
}

TEST_F(ConsoleTerminalTest, ASizeChangeIsHandedOnAndTheNextPresentDrawsEverything) {
  RecordingHandler handler;
  process.set_event_handler(&handler);
  terminal.take_over();
  const Frame frame = patterned_frame();
  terminal.present(frame);
  console.clear_log();

  // Smaller, and scrolled elsewhere.
  console.resize(200, 300, ConsoleRect{0, 100, 99, 129});
  EXPECT_EQ(terminal.wait_for_key(0), WaitResult::kTimeout);
  EXPECT_EQ(handler.events, (std::vector<Event>{Event{EventKind::kResized, 0}}));
  EXPECT_EQ(terminal.size(), (TerminalSize{30, 100}));
  terminal.present(frame);
  EXPECT_EQ(writes_within(console, kArea).size(), 25u);

  // The area stayed where it was taken.
  EXPECT_EQ(console.writes().front(), (ConsoleRect{kLeftEdge, kTopEdge, kLeftEdge + 79, kTopEdge}));
  process.set_event_handler(nullptr);
}

// The mouse wheel or a height-only resize scrolls the window without an
// event: presents still write into the area's place, only what changed, and
// the next key brings the window back to it.
TEST_F(ConsoleTerminalTest, TheAreaKeepsItsBufferPlaceWhenTheWindowScrolls) {
  terminal.take_over();
  Frame frame = patterned_frame();
  terminal.present(frame);
  console.clear_log();

  const ConsoleRect scrolled{0, 150, 119, 189};
  console.scroll_window(scrolled);
  frame.at(2, 3).code = '#';
  terminal.present(frame);
  EXPECT_EQ(console.writes(), (std::vector<ConsoleRect>{{kLeftEdge + 2, kTopEdge + 1, kLeftEdge + 2, kTopEdge + 1}}));
  EXPECT_EQ(console.window(), scrolled);  // a present does not move it
  EXPECT_EQ(console.cell(0, 150).glyph, L'.');

  console.type(kKeyA);
  EXPECT_EQ(terminal.take_key(), (PcKey{'a', 30}));
  EXPECT_EQ(console.window(), (ConsoleRect{0, kTopEdge, 119, kTopEdge + 39}));

  // A window that shows the whole area already stays put; one that shows
  // part of it moves just far enough.
  const ConsoleRect around{0, kTopEdge - 10, 119, kTopEdge + 29};
  console.scroll_window(around);
  console.type(kLeft);
  EXPECT_EQ(terminal.take_key(), (PcKey{0, 75}));
  EXPECT_EQ(console.window(), around);
  console.scroll_window(ConsoleRect{0, kTopEdge + 5, 119, kTopEdge + 44});
  console.type(kLeft);
  EXPECT_EQ(terminal.take_key(), (PcKey{0, 75}));
  EXPECT_EQ(console.window(), (ConsoleRect{0, kTopEdge, 119, kTopEdge + 39}));
}

// cmd's window of 120 x 30 over a buffer with old text, in colours of the
// console's own: every cell around the area is blank in those colours
// whenever the picture is drawn whole (the take-over, a change of size, the
// window brought back to the area by a key), and stays so.
TEST(ConsoleTerminalAround, AWindowLargerThanTheAreaIsBlankAroundItInTheConsolesColours) {
  constexpr std::uint16_t kOwnColours = 0x1E;
  FakeConsole console{120, 300, ConsoleRect{0, 100, 119, 129}};
  WindowsProcess process;
  RecordingHandler handler;
  process.set_event_handler(&handler);
  ConsoleTerminal terminal{console, process, true};
  console.set_attributes(kOwnColours);
  terminal.take_over();
  Frame frame = patterned_frame();
  terminal.present(frame);
  const ConsoleRect area{0, 100, 79, 124};
  expect_blank_around(console, area, kOwnColours, "take-over");

  // Wider and taller: the new cells hold old text too.
  console.resize(150, 300, ConsoleRect{0, 100, 149, 139});
  EXPECT_EQ(terminal.wait_for_key(0), WaitResult::kTimeout);
  terminal.present(frame);
  expect_blank_around(console, area, kOwnColours, "resize");

  // Scrolled up over the old text, then a key: the window moves just far
  // enough to show the area again, and the rows above it it shows now are
  // blanked by the next present.
  console.scroll_window(ConsoleRect{0, 40, 149, 79});
  console.type(kKeyA);
  ASSERT_TRUE(terminal.take_key().has_value());
  ASSERT_EQ(console.window(), (ConsoleRect{0, 85, 149, 124}));
  ASSERT_EQ(console.cell(0, 85).glyph, L'.');
  frame.at(2, 2).code = '#';
  terminal.present(frame);
  expect_blank_around(console, area, kOwnColours, "back into view");
  EXPECT_EQ(console.cell(1, 101).glyph, L'#');

  // Nothing more to blank until the picture is drawn whole again.
  console.clear_log();
  frame.at(2, 3).code = '#';
  terminal.present(frame);
  EXPECT_EQ(console.writes(), (std::vector<ConsoleRect>{{2, 101, 2, 101}}));
  process.set_event_handler(nullptr);
}

// A window smaller than the area: a key brings the frame's cursor into it.
TEST(ConsoleTerminalSmallWindow, AKeyBringsTheCursorIntoAWindowSmallerThanTheArea) {
  FakeConsole console{200, 300, ConsoleRect{0, 100, 59, 109}};  // 60 x 10
  WindowsProcess process;
  ConsoleTerminal terminal{console, process, true};
  terminal.take_over();
  Frame frame = patterned_frame();
  frame.cursor_row = 20;
  frame.cursor_column = 70;
  terminal.present(frame);
  // The whole area is drawn into the buffer, below and beside the window.
  EXPECT_EQ(writes_within(console, ConsoleRect{0, 100, 79, 124}).size(), 25u);
  EXPECT_EQ(console.cell(79, 124).glyph, static_cast<wchar_t>(frame.at(25, 80).code));
  EXPECT_EQ(console.window(), (ConsoleRect{0, 100, 59, 109}));
  console.type(kKeyA);
  ASSERT_TRUE(terminal.take_key().has_value());
  EXPECT_EQ(console.window(), (ConsoleRect{10, 110, 69, 119}));
}

// Only a buffer that became too small for the area where it is moves it,
// once, to the buffer's top-left corner; a buffer that grows again leaves it
// there.
TEST_F(ConsoleTerminalTest, ABufferTooSmallForTheAreaMovesItOnceToTheTopLeft) {
  terminal.take_over();
  const Frame frame = patterned_frame();
  terminal.present(frame);
  console.resize(200, 60, ConsoleRect{0, 30, 119, 59});  // row 50 + 25 no longer fits
  EXPECT_EQ(terminal.wait_for_key(0), WaitResult::kTimeout);
  console.clear_log();
  terminal.present(frame);
  ASSERT_EQ(writes_within(console, ConsoleRect{0, 0, 79, 24}).size(), 25u);
  EXPECT_EQ(console.writes().front(), (ConsoleRect{0, 0, 79, 0}));
  EXPECT_EQ(console.cell(0, 0).glyph, static_cast<wchar_t>(frame.at(1, 1).code));

  console.resize(200, 300, ConsoleRect{kLeftEdge, kTopEdge, kLeftEdge + 119, kTopEdge + 39});
  EXPECT_EQ(terminal.wait_for_key(0), WaitResult::kTimeout);
  console.clear_log();
  terminal.present(frame);
  ASSERT_FALSE(console.writes().empty());
  EXPECT_EQ(console.writes().front(), (ConsoleRect{0, 0, 79, 0}));
}

TEST_F(ConsoleTerminalTest, KeysComeInOrderWithTheirRepeatsAndUntypableOnesRingOnce) {
  console.type(kKeyA);
  console.type(KeyEventRecord{false, 1, 'A', 30, 'a', 0});  // released: nothing
  console.type(KeyEventRecord{true, 3, 0x25, 75, 0, 0});    // held: three Lefts
  console.type(KeyEventRecord{true, 1, 0, 0, 0x20AC, 0});   // euro: no code
  console.type(KeyEventRecord{true, 1, 0, 0, 0x4E00, 0});   // a CJK character: no code
  std::vector<PcKey> keys;
  while (const std::optional<PcKey> key = terminal.take_key()) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<PcKey>{{'a', 30}, {0, 75}, {0, 75}, {0, 75}}));
  terminal.present(Frame{});
  EXPECT_EQ(console.text_written(), L"\a");
}

TEST_F(ConsoleTerminalTest, BellsRungBetweenPresentsSoundOnceAfterTheDrawing) {
  terminal.ring_bell();
  terminal.ring_bell();
  EXPECT_EQ(console.text_written(), L"");
  terminal.present(patterned_frame());
  EXPECT_EQ(console.text_written(), L"\a");
  terminal.present(patterned_frame());
  EXPECT_EQ(console.text_written(), L"\a");
}

TEST_F(ConsoleTerminalTest, DiscardDropsQueuedAndWaitingKeys) {
  console.type(kKeyA);
  ASSERT_EQ(terminal.wait_for_key(0), WaitResult::kKey);  // read into the queue
  console.type(kLeft);
  terminal.discard_keys();
  EXPECT_EQ(console.events_waiting(), 0u);
  EXPECT_EQ(terminal.take_key(), std::nullopt);
}

// A timed wait ends at its deadline, not before, with a key released
// meanwhile (an event that gives no key).
TEST_F(ConsoleTerminalTest, WaitingEndsWithTheTimeOrAnInputThatFailed) {
  console.allow_waits_without_input();
  console.type(KeyEventRecord{false, 1, 'A', 30, 'a', 0});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(terminal.wait_for_key(20), WaitResult::kTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_EQ(console.events_waiting(), 0u);
  console.fail_input();
  EXPECT_EQ(terminal.wait_for_key(-1), WaitResult::kClosed);
}

TEST(ConsoleTerminalWithoutKeys, NeverReadsTheConsolesInput) {
  FakeConsole console{80, 25, ConsoleRect{0, 0, 79, 24}};
  WindowsProcess process;
  ConsoleTerminal terminal{console, process, false};
  console.type(kKeyA);
  terminal.take_over();
  EXPECT_EQ(console.current_input_mode(), FakeConsole::kStartInputMode);
  EXPECT_EQ(terminal.take_key(), std::nullopt);
  EXPECT_EQ(terminal.wait_for_key(-1), WaitResult::kClosed);
  EXPECT_EQ(console.events_waiting(), 1u);
}

}  // namespace
}  // namespace veldrask::host::windows
