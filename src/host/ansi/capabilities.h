// What the renderer and the key decoder need to know about a terminal type,
// read once from its terminfo entry (or taken from built-in xterm-like
// defaults when the entry cannot be found). Reading the entry and applying
// its parameterised strings is the POSIX host's (host/posix/terminfo.h),
// which hands both in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/ansi/keys.h"

namespace veldrask::host::ansi {

struct Capabilities {
  std::string type_name;
  bool from_terminfo = false;

  int colors = 8;             // below 8: no colours
  bool direct_color = false;  // setaf and setab take 24-bit RGB values
  bool bce = false;           // erasing fills with the current background
  bool am = true;             // writing the last column wraps
  bool ss = false;            // DECSCUSR cursor shapes (Ss)
  bool linux_cursor = false;  // the Linux console's own cursor shapes

  // Strings under their terminfo names, padding ($<..>) removed; empty when
  // the entry lacks them.
  std::string cup, cuu1, cud1, cuf1, cub1, cuu, cud, cuf, cub, hpa, vpa, cr;
  std::string clear, el, ed, ech, sgr0, setaf, setab, bold, blink, civis, cnorm, bel, smam, rmam;
  std::string smkx, rmkx;  // keypad transmit mode on and off
  std::string be, bd;      // bracketed paste on and off (the extended BE and BD)

  std::vector<KeyEntry> keys;  // the entry's key strings
};

// Xterm-like defaults, for a terminal whose type is unknown.
Capabilities builtin_capabilities();

// `text` without its $<..> padding marks.
std::string strip_padding(const std::string& text);
// Applies a parameterised string (never empty) to one or two numbers, as
// terminfo's parameter language says.
using ParameterEngine = std::function<std::string(const std::string& text, int first, int second)>;
// `text` applied to the numbers by `parameters`; empty when `text` is (the
// entry lacks the capability).
std::string apply_parameters(const ParameterEngine& parameters, const std::string& text, int first, int second = 0);

// The engine for the built-in strings, for when no terminfo engine can be
// had: it knows %i, %p1, %p2, %d and %%, which are all those strings use,
// and gives an empty string for a text with any other mark.
std::string builtin_parameters(const std::string& text, int first, int second);

// How a direct-colour setaf or setab writes an RGB colour: prefix, red,
// separator, green, separator, blue, suffix ("\E[38:2::", ":", "m" for
// xterm-direct; "\E[48;2;", ";", "m" for konsole-direct). Read off the string
// the capability gives for one colour whose components all differ, because
// such entries keep small values for the indexed colours (0..7, or 0..255).
struct RgbForm {
  std::string prefix, separator, suffix;
  bool valid() const { return !prefix.empty(); }
  std::string apply(int rgb) const;
};
// The form of `capability`, applied by `parameters`; not valid() when it
// does not write RGB.
RgbForm rgb_form(const std::string& capability, const ParameterEngine& parameters);

}  // namespace veldrask::host::ansi
