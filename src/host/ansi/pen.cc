/*
 * Turns a PC text attribute byte into the bytes that make the terminal show it. pen_for() maps the
 * byte to colour numbers and flags in the terminal's own terms, and change() compares that pen
 * with the one in force and sends only what differs. The constructor settles once which kind of
 * colour the terminal gets, and both methods follow that choice.
 */
#include "host/ansi/pen.h"

#include <array>

namespace veldrask::host::ansi {

namespace {

// PC colour number to ANSI colour number: bits 0 and 2 swapped.
constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The standard PC palette as RGB, for terminals of direct colour.
constexpr std::array<int, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace

PenRules::PenRules(const Capabilities& caps, ParameterEngine parameters)
    : colors_(caps.colors),
      has_colour_(caps.colors >= 8 && !caps.setaf.empty() && !caps.setab.empty()),
      sgr0_(caps.sgr0),
      setaf_(caps.setaf),
      setab_(caps.setab),
      bold_(caps.bold),
      blink_(caps.blink),
      parameters_(std::move(parameters)) {
  // The body reads the member parameters_, since the constructor's argument has already been moved
  // from.
  if (caps.direct_color) {
    rgb_foreground_ = rgb_form(setaf_, parameters_);
    rgb_background_ = rgb_form(setab_, parameters_);
  }
}

Pen PenRules::pen_for(std::uint8_t attribute) const {
  const int foreground = attribute & 15;
  const int background = background_of(attribute);
  Pen pen;
  if (has_colour_ && direct_colour()) {
    pen.foreground = kPcRgb[foreground];
    pen.background = kPcRgb[background];
  } else if (has_colour_ && colors_ >= 16) {
    // Foreground 14 becomes 11 here; with eight colours it becomes kAnsi[6], which is 3, with bold
    // if the entry has it.
    pen.foreground = kAnsi[foreground];
    pen.background = kAnsi[background];
  } else if (has_colour_) {
    // Eight colours: a bright foreground is the dark one in bold.
    pen.foreground = kAnsi[foreground & 7];
    pen.background = kAnsi[background];
    pen.bold = foreground >= 8 && !bold_.empty();
  } else {
    pen.bold = foreground >= 8 && !bold_.empty();
  }
  pen.blink = (attribute & 0x80) != 0 && !blink_.empty();
  return pen;
}

std::string PenRules::change(const std::optional<PenState>& from, std::uint8_t attribute) const {
  const Pen target = pen_for(attribute);
  Pen current = from ? from->pen : Pen{};
  std::string out;
  // Bold and blink are only switched on singly, so losing either one takes sgr0, as does an
  // unknown starting state. The reset has to come first, as it would undo attributes sent before
  // it, and current is reset with it so that the comparisons below start from a default pen.
  if (!from || (current.blink && !target.blink) || (current.bold && !target.bold)) {
    out += sgr0_;
    current = Pen{};
  }
  if (target.bold && !current.bold) out += bold_;
  if (target.blink && !current.blink) out += blink_;
  // A negative colour number sends nothing.
  if (target.foreground >= 0 && target.foreground != current.foreground) {
    out += direct_colour() ? rgb_foreground_.apply(target.foreground)
                           : apply_parameters(parameters_, setaf_, target.foreground);
  }
  if (target.background >= 0 && target.background != current.background) {
    out += direct_colour() ? rgb_background_.apply(target.background)
                           : apply_parameters(parameters_, setab_, target.background);
  }
  return out;
}

}  // namespace veldrask::host::ansi
