/*
 * Runs the dialogue once, from the title bar to the final key: the name is asked for, the palette
 * converted in memory, the report shown, and only then the output file created. Before calling
 * out, the steps set a call site at the termination, so a numbered error is reported at the call
 * that raised it. They share the console, channels and string space of one RunServices, and the
 * run leaves through the termination, after a refused palette or after the key.
 */
#include "main/main_flow.h"

#include <cstdint>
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
// Listed in the order the calls are made. The eight writes of the bar share kBarBlanks, and each
// turn of the key loop shares kPollKey.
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

// The halving is done in double, so an odd length keeps its half until the rounding: 8 characters
// give column 36, while 7 give 36.5 before it is rounded.
int title_column(int length) { return text::round_to_integer(40.0 - static_cast<double>(length) / 2.0); }

void draw_title_bar(console::Console& console, termination::Termination* sites) {
  // Without a termination the places are skipped and the drawing is the same.
  const auto place = [sites](std::uint16_t offset) {
    if (sites != nullptr) sites->set_call_site({kCodeSegment, offset});
  };
  place(site::kClearScreen);
  console.clear_screen();
  place(site::kTitleColors);
  console.set_colors(kYellow, kRed);
  place(site::kBarCursor);
  console.move_cursor(1, 1);
  // Eight texts of ten blanks fill the 80 columns of the row with the bar's colours.
  const text::Text ten_blanks(10, ' ');
  for (int i = 0; i < 8; ++i) {
    place(site::kBarBlanks);
    console.write_text(ten_blanks);
  }
  // The blanks have moved the cursor on, so it goes back to the row's start before the title is
  // written over them.
  place(site::kTitleCursor);
  console.move_cursor(1, 1);
  place(site::kTitleColumn);
  console.advance_to_column(title_column(static_cast<int>(kTitleText.size())));
  place(site::kTitleText);
  console.write_line(kTitleText);
  place(site::kTextColors);
  // Changed only once the title's line is written: earlier would recolour the title, and later
  // would leave the blank row yellow on red.
  console.set_colors(kLightGrey, kBlack);
  place(site::kBlankRow1);
  console.write_line("");
}

namespace {

// Every call of the main routine names its place first: a numbered error
// raised inside it is reported there.
class MainRoutine {
 public:
  explicit MainRoutine(RunServices& services)
      : services_(services), console_(services.console), termination_(services.termination) {}

  void title_bar() { draw_title_bar(console_, &termination_); }

  text::Text read_base_name() {
    at(site::kReadName);
    text::Text base_name;
    // An item too large for the string space is refused inside the keyboard read, which asks
    // again. An empty line counts as an item, so the name can be empty, and the reader then opens
    // ".pal".
    text::assign_text(services_.space, base_name, input::read_keyboard_item(console_, services_.space, kPrompt));
    return base_name;
  }

  // The palette converted, or the run ended with the reader's refusal.
  void read_palette(palette::PaletteReader& reader, const text::Text& base_name) {
    at(site::kReadPalette);
    const palette::ReadOutcome outcome = reader.read_text_palette(base_name);
    if (outcome.rejection.empty()) return;
    at(site::kRejection);
    console_.write_line(outcome.rejection);
    // Must not return, or the report would follow a refused palette. Channel 1 is still open here
    // and is left for the ending to close.
    termination_.end_program(termination::kExitRejected);
  }

  void report(const text::Text& base_name) {
    at(site::kBlankRow2);
    console_.write_line("");
    at(site::kDonePrefix);
    console_.write_text(" Done, Saved as ");
    at(site::kDoneName);
    // Only the shown name is in upper case; the file is created under the name as typed. The
    // conversion uses the string space, so it comes after its own site is set.
    console_.write_text(text::upper_case(services_.space, base_name));
    at(site::kDoneExtension);
    console_.write_line(".BPA");
    at(site::kRenameLine);
    console_.write_line(" Rename it to BLOOD.PAL before adding it to the BLOOD.RFF");
    at(site::kBlankRow3);
    console_.write_line("");
  }

  // The report lines are shown (and in a redirected standard output) before
  // the file is created: they do not wait for the writer.
  void write_palette(const text::Text& base_name, const text::Text& palette_bytes) {
    console_.present();
    at(site::kWritePalette);
    // Creating, writing and closing the file share this one site.
    palette::write_binary_palette(services_.channels, services_.space, base_name, palette_bytes);
  }

  [[noreturn]] void wait_for_a_key() {
    at(site::kPressAnyKey);
    console_.write_line(" Press any key to exit...");
    at(site::kPollKey);
    text::Text key_text;
    // Polls until a key gives a text. Input that runs out or a terminal that hangs up ends the run
    // from inside poll_key, through the endings of RunServices.
    do {
      key_text = console_.poll_key();
    } while (key_text.empty());
    // Noted first, because end_program does not come back.
    termination_.note_key_wait();
    termination_.end_program();
  }

 private:
  void at(std::uint16_t offset) { termination_.set_call_site({kCodeSegment, offset}); }

  // The other two references point into these services, which must outlive the routine.
  RunServices& services_;
  console::Console& console_;
  termination::Termination& termination_;
};

}  // namespace

void main_flow(RunServices& services) {
  MainRoutine routine(services);
  routine.title_bar();
  const text::Text base_name = routine.read_base_name();
  // Lives to the end of the run because it owns the converted bytes, 3 x 256 = 768 of them, that
  // write_palette receives by reference.
  palette::PaletteReader reader(services.channels, services.space);
  routine.read_palette(reader, base_name);
  routine.report(base_name);
  routine.write_palette(base_name, reader.palette_bytes());
  routine.wait_for_a_key();
}

}  // namespace veldrask
