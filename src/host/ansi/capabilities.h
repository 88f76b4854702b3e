// What the renderer and the key decoder need to know about a terminal type,
// read once from its terminfo entry (or taken from built-in xterm-like
// defaults when the entry cannot be found).
#pragma once

#include <string>
#include <vector>

#include "console/keys.h"

namespace veldrask::console {

struct Capabilities {
  std::string type_name;
  bool from_terminfo = false;

  int colors = 8;            // below 8: no colours
  bool bce = false;          // erasing fills with the current background
  bool am = true;            // writing the last column wraps
  bool ss = false;           // DECSCUSR cursor shapes (Ss)
  bool linux_cursor = false; // the Linux console's own cursor shapes

  // Strings under their terminfo names, padding ($<..>) removed; empty when
  // the entry lacks them.
  std::string cup, cuu1, cud1, cuf1, cub1, cuu, cud, cuf, cub, hpa, vpa, cr;
  std::string clear, el, sgr0, setaf, setab, bold, blink, civis, cnorm, bel, smam, rmam;

  std::vector<KeyEntry> keys;  // the entry's key strings
};

// The capabilities of terminal type `type_name`; the built-in defaults when
// it is empty or unknown.
Capabilities load_capabilities(const std::string& type_name);
Capabilities builtin_capabilities();

// `text` without its $<..> padding marks.
std::string strip_padding(const std::string& text);
// A parameterised string applied to one or two numbers; empty when `text` is.
std::string with_parameters(const std::string& text, int first, int second = 0);

}  // namespace veldrask::console
