#include "main/main_flow.h"

#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "input/input.h"
#include "palette/palette.h"
#include "termination/termination.h"

namespace veldrask {

namespace {

// The address pairs the fatal report shows for the main routine's calls: one
// fixed segment and the offset just after each call.
constexpr std::uint16_t kCodeSegment = 0x0F3A;
namespace site {
constexpr std::uint16_t kClearScreen = 0x0019;
constexpr std::uint16_t kTitleColors = 0x0027;
constexpr std::uint16_t kBarCursor = 0x0035;
constexpr std::uint16_t kBarBlanks = 0x004C;
constexpr std::uint16_t kTitleCursor = 0x005A;
constexpr std::uint16_t kTitleColumn = 0x0079;
constexpr std::uint16_t kTitleText = 0x0084;
constexpr std::uint16_t kTextColors = 0x0092;
constexpr std::uint16_t kBlankRow1 = 0x009D;
constexpr std::uint16_t kReadName = 0x00B1;
constexpr std::uint16_t kReadPalette = 0x00C2;
constexpr std::uint16_t kRejection = 0x00D6;
constexpr std::uint16_t kBlankRow2 = 0x00E9;
constexpr std::uint16_t kDonePrefix = 0x00F4;
constexpr std::uint16_t kDoneName = 0x0105;
constexpr std::uint16_t kDoneExtension = 0x0110;
constexpr std::uint16_t kRenameLine = 0x011B;
constexpr std::uint16_t kBlankRow3 = 0x0126;
constexpr std::uint16_t kWritePalette = 0x0137;
constexpr std::uint16_t kPressAnyKey = 0x0142;
constexpr std::uint16_t kPollKey = 0x014D;
}  // namespace site

// The PC text colours of the dialogue: the title bar, then everything after it.
constexpr int kYellow = 14;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

}  // namespace

int title_column(int length) {
  return text::round_to_integer(40.0 - static_cast<double>(length) / 2.0);
}

void main_flow(Runtime& rt) {
  console::Console& con = rt.console;
  termination::Termination& term = rt.termination;
  auto at = [&term](std::uint16_t offset) { term.set_call_site({kCodeSegment, offset}); };

  at(site::kClearScreen);
  con.clear_screen();
  at(site::kTitleColors);
  con.set_colors(kYellow, kRed);
  at(site::kBarCursor);
  con.move_cursor(1, 1);
  const text::Text ten_blanks(10, ' ');
  for (int i = 0; i < 8; ++i) {
    at(site::kBarBlanks);
    con.write_text(ten_blanks);
  }
  at(site::kTitleCursor);
  con.move_cursor(1, 1);
  at(site::kTitleColumn);
  con.advance_to_column(title_column(static_cast<int>(kTitleText.size())));
  at(site::kTitleText);
  con.write_line(kTitleText);
  at(site::kTextColors);
  con.set_colors(kLightGrey, kBlack);
  at(site::kBlankRow1);
  con.write_line("");

  at(site::kReadName);
  text::Text base_name;
  const std::function<void()> user_break = [&term] { term.break_stop(); };
  text::assign_text(rt.space, base_name, input::read_keyboard_item(con, user_break, rt.space, kPrompt));

  at(site::kReadPalette);
  palette::PaletteReader reader(rt.channels, rt.space);
  const palette::ReadOutcome outcome = reader.read_text_palette(base_name);
  if (!outcome.rejection.empty()) {
    at(site::kRejection);
    con.write_line(outcome.rejection);
    term.end_program(termination::kExitRejected);
  }

  at(site::kBlankRow2);
  con.write_line("");
  at(site::kDonePrefix);
  con.write_text(" Done, Saved as ");
  at(site::kDoneName);
  con.write_text(text::upper_case(rt.space, base_name));
  at(site::kDoneExtension);
  con.write_line(".BPA");
  at(site::kRenameLine);
  con.write_line(" Rename it to BLOOD.PAL before adding it to the BLOOD.RFF");
  at(site::kBlankRow3);
  con.write_line("");

  at(site::kWritePalette);
  palette::write_binary_palette(rt.channels, rt.space, base_name, reader.palette_bytes());

  at(site::kPressAnyKey);
  con.write_line(" Press any key to exit...");
  at(site::kPollKey);
  text::Text key_text;
  do {
    key_text = con.poll_key();
  } while (key_text.empty());
  term.end_program();
}

}  // namespace veldrask
