#include "host/ansi/capabilities.h"

namespace veldrask::host::ansi {

std::string strip_padding(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i + 2);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

Capabilities builtin_capabilities() {
  Capabilities caps;
  caps.colors = 8;
  caps.bce = true;
  caps.am = true;
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.cuu1 = "\x1b[A";
  caps.cud1 = "\x1b[B";
  caps.cuf1 = "\x1b[C";
  caps.cub1.assign(1, '\b');
  caps.cuu = "\x1b[%p1%dA";
  caps.cud = "\x1b[%p1%dB";
  caps.cuf = "\x1b[%p1%dC";
  caps.cub = "\x1b[%p1%dD";
  caps.hpa = "\x1b[%i%p1%dG";
  caps.vpa = "\x1b[%i%p1%dd";
  caps.cr.assign(1, '\r');
  caps.clear = "\x1b[H\x1b[2J";
  caps.el = "\x1b[K";
  caps.sgr0 = "\x1b[m";
  caps.setaf = "\x1b[3%p1%dm";
  caps.setab = "\x1b[4%p1%dm";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.bel.assign(1, '\a');
  caps.smam = "\x1b[?7h";
  caps.rmam = "\x1b[?7l";
  return caps;
}

}  // namespace veldrask::host::ansi
