/*
 * Turns capability strings into the bytes a terminal is sent, and supplies a set of such strings
 * for when there is no entry to read. Parameterised strings go through whichever engine the caller
 * passes; builtin_parameters is one, and knows just the marks that builtin_capabilities uses.
 * rgb_form runs an engine once on a probe colour and cuts the result into pieces, from which
 * RgbForm::apply then writes colours without the engine.
 */
#include "host/ansi/capabilities.h"

namespace veldrask::host::ansi {

std::string strip_padding(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i + 2);
      if (end != std::string::npos) {
        // The loop's own step then moves past the '>'. A "$<" with no '>' after it is kept as
        // ordinary text.
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string apply_parameters(const ParameterEngine& parameters, const std::string& text, int first, int second) {
  return text.empty() ? std::string() : parameters(text, first, second);
}

namespace {

// A colour whose components print as three different numbers.
constexpr int kProbeRed = 0x12;
constexpr int kProbeGreen = 0x34;
constexpr int kProbeBlue = 0x56;

}  // namespace

RgbForm rgb_form(const std::string& capability, const ParameterEngine& parameters) {
  if (capability.empty()) return {};
  // The probe is 0x123456, so an RGB string prints 18, 52 and 86 in that order. One that prints
  // the number whole gives 1193046, where no 18 is found, and the form is not valid.
  const std::string sent = parameters(capability, (kProbeRed << 16) | (kProbeGreen << 8) | kProbeBlue, 0);
  const std::string red = std::to_string(kProbeRed);
  const std::string green = std::to_string(kProbeGreen);
  const std::string blue = std::to_string(kProbeBlue);
  const std::size_t r = sent.find(red);
  // An empty prefix is how valid() tells a missing form, so a match at the very start is refused
  // too.
  if (r == std::string::npos || r == 0) return {};
  const std::size_t g = sent.find(green, r + red.size());
  if (g == std::string::npos) return {};
  const std::size_t b = sent.find(blue, g + green.size());
  if (b == std::string::npos) return {};
  const std::string first = sent.substr(r + red.size(), g - r - red.size());
  const std::string second = sent.substr(g + green.size(), b - g - green.size());
  // RgbForm keeps one separator for both gaps; an empty one would run the numbers together.
  if (first.empty() || first != second) return {};
  return RgbForm{sent.substr(0, r), first, sent.substr(b + blue.size())};
}

// With 4 and 9, "%i%p1%d;%p2%dH" gives "5;10H": %i raises both numbers, then each %d prints the
// one chosen by the %p before it.
std::string builtin_parameters(const std::string& text, int first, int second) {
  int parameters[2] = {first, second};
  std::string out;
  int pushed = 0;  // the parameter %d prints next: 1 or 2, 0 for none
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return {};
    const char mark = text[i];
    if (mark == '%') {
      out += '%';
    } else if (mark == 'i') {
      ++parameters[0];
      ++parameters[1];
    } else if (mark == 'p' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      pushed = text[++i] - '0';
    } else if (mark == 'd' && pushed != 0) {
      out += std::to_string(parameters[pushed - 1]);
      // Each %d needs a %p of its own; a second %d without one gives the empty string.
      pushed = 0;
    } else {
      return {};
    }
  }
  return out;
}

std::string RgbForm::apply(int rgb) const {
  return prefix + std::to_string((rgb >> 16) & 0xFF) + separator + std::to_string((rgb >> 8) & 0xFF) + separator +
         std::to_string(rgb & 0xFF) + suffix;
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
  caps.ed = "\x1b[J";
  caps.ech = "\x1b[%p1%dX";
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
  caps.be = "\x1b[?2004h";
  caps.bd = "\x1b[?2004l";
  return caps;
}

}  // namespace veldrask::host::ansi
