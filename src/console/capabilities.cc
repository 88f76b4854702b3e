/*
 * Gathers the control strings and flags for driving a terminal, from the terminfo entry of the
 * given type or, without one, from a built-in set. load_capabilities starts with the built-in set,
 * overwrites it with what the entry says, then patches some gaps. Entry strings pass through
 * strip_padding, and with_parameters fills in their numbers. The lookups read the library's one
 * current terminal, so they belong between setupterm and del_curterm.
 */
#include "console/capabilities.h"

#include <term.h>

namespace veldrask::console {

namespace {

// Terminfo gives NULL for a missing standard string and (char*)-1 for a
// missing extended one.
std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return strip_padding(value);
}

// tigetflag gives 0 for an absent flag and -1 for a name that is no flag, so only a positive
// answer counts.
bool flag_capability(const char* name) { return tigetflag(name) > 0; }

}  // namespace

std::string strip_padding(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i + 2);
      if (end != std::string::npos) {
        // The loop's own increment then steps past the '>': for "a$<5>b", i goes from 1 to 4 and
        // the result is "ab". A "$<" that is never closed stays as ordinary text.
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string with_parameters(const std::string& text, int first, int second) {
  if (text.empty()) return {};
  // The %i in a string adds one to both numbers, so the built-in cup with 4 and 9 gives ESC[5;10H.
  // The result lies in the library's own buffer, hence the copy.
  const char* result = tiparm(text.c_str(), first, second);
  return result != nullptr ? std::string(result) : std::string();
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

Capabilities load_capabilities(const std::string& type_name) {
  Capabilities caps = builtin_capabilities();
  caps.type_name = type_name;
  if (type_name.empty()) return caps;
  int error = 0;
  // Given a place for the error code, setupterm returns on failure instead of printing a message
  // and ending the process.
  if (setupterm(type_name.c_str(), -1, &error) != 0) return caps;

  caps.from_terminfo = true;
  caps.colors = tigetnum("colors");
  caps.bce = flag_capability("bce");
  caps.am = flag_capability("am");
  // A string the entry lacks comes back empty and replaces the built-in one, so empty means absent
  // unless a fallback below fills it.
  caps.cup = string_capability("cup");
  caps.cuu1 = string_capability("cuu1");
  caps.cud1 = string_capability("cud1");
  caps.cuf1 = string_capability("cuf1");
  caps.cub1 = string_capability("cub1");
  caps.cuu = string_capability("cuu");
  caps.cud = string_capability("cud");
  caps.cuf = string_capability("cuf");
  caps.cub = string_capability("cub");
  caps.hpa = string_capability("hpa");
  caps.vpa = string_capability("vpa");
  caps.cr = string_capability("cr");
  caps.clear = string_capability("clear");
  caps.el = string_capability("el");
  caps.sgr0 = string_capability("sgr0");
  caps.setaf = string_capability("setaf");
  caps.setab = string_capability("setab");
  caps.bold = string_capability("bold");
  caps.blink = string_capability("blink");
  caps.civis = string_capability("civis");
  caps.cnorm = string_capability("cnorm");
  caps.bel = string_capability("bel");
  caps.smam = string_capability("smam");
  caps.rmam = string_capability("rmam");
  caps.ss = !string_capability("Ss").empty();
  caps.keys = terminfo_key_entries([](const char* name) { return string_capability(name); });

  // Must follow the last lookup; the strings kept in caps are copies and outlive the entry.
  del_curterm(cur_term);

  // tmux erases in the current background although its entry does not say
  // so; the Linux console's cursor takes its own shape sequences.
  if (type_name.rfind("tmux", 0) == 0) caps.bce = true;
  caps.linux_cursor = type_name.rfind("linux", 0) == 0;
  // Entries without these cannot be drawn on as a screen; fall back.
  const Capabilities fallback = builtin_capabilities();
  if (caps.cup.empty()) caps.cup = fallback.cup;
  if (caps.clear.empty()) caps.clear = fallback.clear;
  if (caps.sgr0.empty()) caps.sgr0 = fallback.sgr0;
  if (caps.cr.empty()) caps.cr.assign(1, '\r');
  if (caps.bel.empty()) caps.bel.assign(1, '\a');
  // Every terminal of the VT100 line turns autowrap off and on with DECAWM,
  // tmux and screen included, whose entries do not say so.
  if (caps.rmam.empty() || caps.smam.empty()) {
    // Both are replaced even when only one was missing, so that off and on come from the same set.
    caps.rmam = fallback.rmam;
    caps.smam = fallback.smam;
  }
  return caps;
}

}  // namespace veldrask::console
