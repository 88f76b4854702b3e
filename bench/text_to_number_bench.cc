// text_to_number against the C library's strtod on component texts of a
// palette ("0", "128", "255") and on longer decimal texts. Both convert the
// same texts; strtod gets a NUL-terminated copy made before the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "error/numbered_error.h"
#include "text/number.h"
#include "text/text.h"

namespace {

const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = {
      "0",
      "128",
      "255",
      "12.5",
      "1.7976931348623157e308",
      "0.000123456789012345678901",
      "9007199254740993.00001",
      "4.9406564584124654e-324",
      "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899"
      "86280348253421170679821480865132823066470938446095505822317253594081284811174502"
      "84102701938521105559644622948954930381964428810975665933446128475648233786783165",
  };
  return all;
}

void text_to_number(benchmark::State& state) {
  const std::string& text = texts()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(text.size() > 24 ? text.substr(0, 21) + "..." : text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(veldrask::text::text_to_number(text));
  }
}

void strtod_reference(benchmark::State& state) {
  const std::string& text = texts()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(text.size() > 24 ? text.substr(0, 21) + "..." : text);
  const char* c_text = text.c_str();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(c_text, nullptr));
  }
}

// The digit scanner and scaling alone, without the shortcut.
void text_to_number_general(benchmark::State& state) {
  const std::string& text = texts()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(text.size() > 24 ? text.substr(0, 21) + "..." : text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(veldrask::text::detail::parse_number_general(text));
  }
}

}  // namespace

BENCHMARK(text_to_number)->DenseRange(0, 8);
BENCHMARK(strtod_reference)->DenseRange(0, 8);
BENCHMARK(text_to_number_general)->DenseRange(0, 8);

BENCHMARK_MAIN();
