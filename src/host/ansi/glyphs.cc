#include "host/ansi/glyphs.h"

#include <iconv.h>

#include "host/ascii.h"
#include "host/cp437.h"

namespace veldrask::host::ansi {

namespace {

std::string utf8(std::uint32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

bool is_utf8(const std::string& codeset) {
  std::string lower;
  for (char c : codeset) {
    if (c != '-' && c != '_') lower += to_lower(c);
  }
  return lower == "utf8";
}

// The bytes may go to the terminal: no C0, DEL or C1 control among them.
bool safe_for_terminal(const std::string& bytes) {
  if (bytes.empty()) return false;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
  }
  return true;
}

}  // namespace

GlyphTable build_glyph_table(const std::string& codeset) {
  GlyphTable table;
  const bool unicode = is_utf8(codeset);
  iconv_t converter = unicode ? reinterpret_cast<iconv_t>(-1) : iconv_open(codeset.c_str(), "UTF-8");
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    std::string glyph = utf8(cp437_code_point(byte));
    if (!unicode && (code < 32 || code >= 127)) {
      std::string converted;
      if (converter != reinterpret_cast<iconv_t>(-1)) {
        char out[16];
        // iconv reads the glyph's own bytes: a copy aside would make the
        // program import the C library's checked copy, whose binding at
        // start-up maps code of the library that no batch run needs.
        char* in_pointer = glyph.data();
        char* out_pointer = out;
        std::size_t in_left = glyph.size();
        std::size_t out_left = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left) != static_cast<std::size_t>(-1) &&
            in_left == 0) {
          converted.assign(out, out_pointer);
        }
      }
      // One byte, one column: a character of several bytes (a CJK codeset's
      // box drawing, say) is shown two columns wide and would push the rest
      // of the row out of place.
      glyph = converted.size() == 1 && safe_for_terminal(converted) ? converted : std::string(1, cp437_ascii(byte));
    }
    table[code] = glyph;
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  return table;
}

}  // namespace veldrask::host::ansi
