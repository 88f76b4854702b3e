// Fuzz target for text_to_number: any byte string converts to a finite double
// or raises 6 "Overflow" or 13 "Type mismatch", and the shortcut for plain
// digit texts gives exactly what the general path gives.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "error/numbered_error.h"
#include "text/number.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const veldrask::text::detail::Parsed general = veldrask::text::detail::parse_number_general(text);
  try {
    const double value = veldrask::text::text_to_number(text);
    if (!std::isfinite(value)) std::abort();
    if (general.error != 0) std::abort();
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(general.value)) {
      std::abort();
    }
  } catch (const veldrask::NumberedError& error) {
    if (error.number() != veldrask::err::kOverflow && error.number() != veldrask::err::kTypeMismatch) {
      std::abort();
    }
    if (error.number() != general.error) std::abort();
  }
  return 0;
}
