// Terminal facts from the terminfo database, through the terminfo library.
//
// The library is loaded when the first terminal is taken over, not when the
// program starts: a batch run, which draws on no terminal, then maps and
// relocates nothing of it. Without the library a terminal gets the built-in
// capabilities and their parameter engine, as an unknown type does.
#include "host/posix/terminfo.h"

#include <dlfcn.h>
#include <term.h>

namespace veldrask::host::posix {

using ansi::Capabilities;

namespace {

// The calls of the terminfo library that the program makes, looked up in
// the loaded library. The declarations of <term.h> give their types only;
// nothing here links against the library itself.
struct TerminfoCalls {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::tigetflag) tigetflag = nullptr;
  decltype(&::tiparm) tiparm = nullptr;
  bool loaded = false;
};

template <typename Call>
bool look_up(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

TerminfoCalls load_library() {
  TerminfoCalls calls;
  // Kept loaded for the rest of the process: what it returns (the
  // parameter engine's strings) is used up to the last give-back.
  void* library = dlopen(VELDRASK_TERMINFO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return calls;
  calls.loaded = look_up(library, "setupterm", calls.setupterm) && look_up(library, "set_curterm", calls.set_curterm) &&
                 look_up(library, "del_curterm", calls.del_curterm) && look_up(library, "tigetstr", calls.tigetstr) &&
                 look_up(library, "tigetnum", calls.tigetnum) && look_up(library, "tigetflag", calls.tigetflag) &&
                 look_up(library, "tiparm", calls.tiparm);
  return calls;
}

// The process's one terminfo library, loaded at the first call.
const TerminfoCalls& terminfo() {
  static const TerminfoCalls calls = load_library();
  return calls;
}

// Terminfo gives NULL for a missing standard string and (char*)-1 for a
// missing extended one.
std::string string_capability(const char* name) {
  const char* value = terminfo().tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return ansi::strip_padding(value);
}

bool flag_capability(const char* name) { return terminfo().tigetflag(name) > 0; }

// An entry of direct colour says so with its RGB capability (a flag, or a
// number of bits per colour), or by a colour count of 2^24; either way its
// setaf and setab must write RGB for the values above the indexed ones.
bool direct_color(const Capabilities& caps) {
  constexpr int kDirectColors = 0x1000000;
  const bool says_so = flag_capability("RGB") || terminfo().tigetnum("RGB") > 0 || caps.colors >= kDirectColors;
  return says_so && ansi::rgb_form(caps.setaf, terminfo_parameters).valid() &&
         ansi::rgb_form(caps.setab, terminfo_parameters).valid();
}

// Terminal families that draw the DECSCUSR cursor shapes although their
// entries have no Ss. A family is the type's name or a name that begins with
// it and a dash (rxvt-unicode-256color). mlterm is not one: it draws no
// underline cursor, so its own block is the better choice there.
constexpr const char* kShapeFamilies[] = {"rxvt-unicode", "xterm-kitty", "kitty"};

// Whether `type_name` belongs to one of the families: the family's name, or
// a name that begins with it and a dash or a dot (screen.xterm-256color).
template <std::size_t N>
bool in_family(const std::string& type_name, const char* const (&families)[N]) {
  for (const std::string family : families) {
    if (type_name == family || type_name.rfind(family + "-", 0) == 0 || type_name.rfind(family + ".", 0) == 0) {
      return true;
    }
  }
  return false;
}

bool takes_cursor_shapes(const std::string& type_name) { return in_family(type_name, kShapeFamilies); }

// Terminal families of the xterm line that take bracketed paste mode
// (DECSET 2004), or ignore it, whether or not their entries say so (kitty's,
// rxvt-unicode's and screen's do not; tmux takes it under any of them).
// The Linux console, vt100 and dumb are not among them.
constexpr const char* kPasteFamilies[] = {"xterm",   "rxvt", "kitty", "alacritty", "st",     "vte",     "gnome",
                                          "konsole", "foot", "tmux",  "screen",    "mlterm", "wezterm", "putty"};

// What entries leave out or get wrong, put right.
void amend(Capabilities& caps, const std::string& type_name) {
  const Capabilities fallback = ansi::builtin_capabilities();
  // tmux erases in the current background, and erases characters (ECH),
  // although its entry says neither; the Linux console's cursor takes its
  // own shape sequences.
  if (type_name.rfind("tmux", 0) == 0) {
    caps.bce = true;
    if (caps.ech.empty()) caps.ech = fallback.ech;
  }
  caps.linux_cursor = type_name.rfind("linux", 0) == 0;
  // Entries without these cannot be drawn on as a screen; fall back. The
  // erases and the cursor's hiding and showing are those of every terminal
  // that moves the cursor with the ANSI forms (dumb's and vt100's entries
  // lack some), so that the window is blank around the picture and no
  // cursor shows at a key wait.
  if (caps.cup.empty()) caps.cup = fallback.cup;
  if (caps.clear.empty()) caps.clear = fallback.clear;
  if (caps.el.empty()) caps.el = fallback.el;
  if (caps.ed.empty()) caps.ed = fallback.ed;
  if (caps.civis.empty() || caps.cnorm.empty()) {
    caps.civis = fallback.civis;
    caps.cnorm = fallback.cnorm;
  }
  if (caps.sgr0.empty()) caps.sgr0 = fallback.sgr0;
  if (caps.cr.empty()) caps.cr.assign(1, '\r');
  if (caps.bel.empty()) caps.bel.assign(1, '\a');
  // Every terminal of the VT100 line turns autowrap off and on with DECAWM,
  // tmux and screen included, whose entries do not say so.
  if (caps.rmam.empty() || caps.smam.empty()) {
    caps.rmam = fallback.rmam;
    caps.smam = fallback.smam;
  }
  // Bracketed paste both ways, or not at all: the xterm forms for the
  // families that take them.
  if (caps.be.empty() || caps.bd.empty()) {
    const bool xterm_like = in_family(type_name, kPasteFamilies);
    caps.be = xterm_like ? fallback.be : std::string();
    caps.bd = xterm_like ? fallback.bd : std::string();
  }
}

}  // namespace

Capabilities load_capabilities(const std::string& type_name) {
  Capabilities caps = ansi::builtin_capabilities();
  caps.type_name = type_name;
  if (type_name.empty() || !terminfo().loaded) return caps;
  int error = 0;
  if (terminfo().setupterm(type_name.c_str(), -1, &error) != 0) {
    // A family known by its name is known without its entry.
    caps.ss = takes_cursor_shapes(type_name);
    return caps;
  }

  caps.from_terminfo = true;
  caps.colors = terminfo().tigetnum("colors");
  caps.bce = flag_capability("bce");
  caps.am = flag_capability("am");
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
  caps.ed = string_capability("ed");
  caps.ech = string_capability("ech");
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
  caps.smkx = string_capability("smkx");
  caps.rmkx = string_capability("rmkx");
  caps.ss = !string_capability("Ss").empty() || takes_cursor_shapes(type_name);
  caps.be = string_capability("BE");
  caps.bd = string_capability("BD");
  caps.keys = ansi::terminfo_key_entries([](const char* name) { return string_capability(name); });
  caps.direct_color = direct_color(caps);

  terminfo().del_curterm(terminfo().set_curterm(nullptr));
  amend(caps, type_name);
  return caps;
}

std::string terminfo_parameters(const std::string& text, int first, int second) {
  if (text.empty()) return {};
  if (!terminfo().loaded) return ansi::builtin_parameters(text, first, second);
  const char* result = terminfo().tiparm(text.c_str(), first, second);
  return result != nullptr ? std::string(result) : std::string();
}

}  // namespace veldrask::host::posix
