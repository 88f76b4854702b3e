// The pen of a terminal of the VT100 line: how the PC colours of an
// attribute byte are drawn there (sgr0, setaf, setab, bold, blink). The 16
// PC colours are the terminal's own 16 where it has them, the dark eight
// with bold for the bright foregrounds where it has 8, and on a terminal of
// direct colour the standard PC palette as RGB; blink where the entry has
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/ansi/capabilities.h"

namespace veldrask::host::ansi {

// What the terminal draws with.
struct Pen {
  int foreground = -1;  // the colour as setaf takes it; -1 the terminal's default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const Pen&) const = default;
};

// An attribute that no PC attribute byte is: the terminal's own colours,
// after sgr0.
inline constexpr std::uint16_t kDefaultColors = 0x100;

// The pen as the terminal has it, with the attribute it was set for.
struct PenState {
  Pen pen;
  std::uint16_t attribute = kDefaultColors;
};

class PenRules {
 public:
  PenRules(const Capabilities& caps, ParameterEngine parameters);

  // The terminal has colours (8 or more, and the strings that set them).
  bool has_colour() const { return has_colour_; }
  // The pen that draws `attribute`.
  Pen pen_for(std::uint8_t attribute) const;
  // The bytes that take the pen from `from` (not known: nothing) to the one
  // of `attribute`: only what differs, after sgr0 where bold or blink must
  // go off or nothing is known.
  std::string change(const std::optional<PenState>& from, std::uint8_t attribute) const;
  // The terminal's own colours.
  const std::string& reset() const { return sgr0_; }

 private:
  bool direct_colour() const { return rgb_foreground_.valid() && rgb_background_.valid(); }

  int colors_;
  bool has_colour_;
  std::string sgr0_, setaf_, setab_, bold_, blink_;
  ParameterEngine parameters_;
  RgbForm rgb_foreground_;  // valid on a terminal of direct colour
  RgbForm rgb_background_;
};

// The background colour bits of an attribute byte.
constexpr int background_of(int attribute) { return (attribute >> 4) & 7; }

}  // namespace veldrask::host::ansi
