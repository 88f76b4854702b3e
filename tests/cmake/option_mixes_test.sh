#!/usr/bin/env bash
# Configures and builds the project, with gcc, in a throwaway folder under
# the mixes of VELDRASK_TESTS, VELDRASK_BENCH and VELDRASK_FUZZ that change
# what is built: each mix either configures, says which parts it builds and
# builds, or stops at the configure step with a message that names the
# Debian package to install. A library that is missing is made so with
# CMAKE_DISABLE_FIND_PACKAGE_<name>, so GoogleTest and Google Benchmark must
# be installed (tools/install-deps.sh test).
#
# Then the program and every test built with clang and its own C++ library,
# libc++ (-stdlib=libc++, the C++ library of macOS and the BSDs), and the
# tests run: that build compiles GoogleTest from its sources and leaves the
# benchmarks out, since Debian builds both libraries with libstdc++. It
# needs clang and libc++ (tools/install-deps.sh ci).
#
#   tests/cmake/option_mixes_test.sh [CMAKE_OPTIONS...]
#
# The options are given to every mix (.ci/run gives -DCMAKE_BUILD_TYPE=Release
# -DVELDRASK_WERROR=ON). The mixes share one folder, their caches removed in
# between: a mix builds only what the mix before it did not build with the
# same commands, so the program is compiled once.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"
common=(-G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ "$@")
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
no_benchmark=-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

failures=0
fail() {
  echo "FAIL: $1"
  sed 's/^/  | /' "$work/log"
  failures=$((failures + 1))
}

# builds NAME "EXPECTED STATUS LINES (|-separated)" OPTIONS...
# The mix configures, prints each expected line, and builds.
builds() {
  local name=$1 expected=$2 line
  shift 2
  rm -f "$build/CMakeCache.txt"
  if ! cmake -S "$source_dir" -B "$build" "${common[@]}" "$@" > "$work/log" 2>&1; then
    fail "$name: the configure step failed"
    return
  fi
  IFS='|' read -ra lines <<< "$expected"
  for line in "${lines[@]}"; do
    if ! grep -qF -- "-- $line" "$work/log"; then
      fail "$name: the configure step did not say \"$line\""
      return
    fi
  done
  if ! cmake --build "$build" > "$work/log" 2>&1; then
    fail "$name: the build failed"
    return
  fi
  echo "ok: $name"
}

# stops NAME "EXPECTED TEXT" OPTIONS...
# The configure step fails, and its message holds the text.
stops() {
  local name=$1 expected=$2
  shift 2
  rm -f "$build/CMakeCache.txt"
  if cmake -S "$source_dir" -B "$build" "${common[@]}" "$@" > "$work/log" 2>&1; then
    fail "$name: the configure step succeeded"
  elif ! tr -s ' \n' ' ' < "$work/log" | grep -qF -- "$expected"; then
    fail "$name: the configure step's message does not say \"$expected\""
  else
    echo "ok: $name"
  fi
}

tests_off="Tests: not built (VELDRASK_TESTS=OFF)"
no_tests="Tests: not built, missing GoogleTest (libgtest-dev libgmock-dev); tools/install-deps.sh test installs them"
bench="Benchmarks: built"
bench_off="Benchmarks: not built (VELDRASK_BENCH=OFF)"
no_bench="Benchmarks: not built, missing Google Benchmark (libbenchmark-dev); tools/install-deps.sh test installs them"
fuzz_off="Fuzz targets: not built (VELDRASK_FUZZ=OFF)"

builds "benchmarks without the tests" "$tests_off|$bench|$fuzz_off" -DVELDRASK_TESTS=OFF -DVELDRASK_BENCH=ON
builds "benchmarks found, tests off" "$tests_off|$bench" -DVELDRASK_TESTS=OFF
builds "benchmarks required, GoogleTest missing" "$no_tests|$bench" -DVELDRASK_BENCH=ON "$no_gtest"
builds "GoogleTest and Google Benchmark missing" "$no_tests|$no_bench" "$no_gtest" "$no_benchmark"
builds "everything off" "$tests_off|$bench_off|$fuzz_off" \
  -DVELDRASK_TESTS=OFF -DVELDRASK_BENCH=OFF -DVELDRASK_FUZZ=OFF
builds "fuzz targets where they can be, with gcc" \
  "$tests_off|$bench_off|Fuzz targets: not built, missing clang as the compiler" \
  -DVELDRASK_TESTS=OFF -DVELDRASK_BENCH=OFF -DVELDRASK_FUZZ=AUTO
stops "tests required, GoogleTest missing" "VELDRASK_TESTS=ON, but these were not found: GoogleTest (libgtest-dev" \
  -DVELDRASK_TESTS=ON "$no_gtest"
stops "benchmarks required, Google Benchmark missing" \
  "VELDRASK_BENCH=ON, but these were not found: Google Benchmark (libbenchmark-dev)" \
  -DVELDRASK_BENCH=ON "$no_benchmark"
stops "fuzz targets required, with gcc" "VELDRASK_FUZZ=ON, but these were not found: clang as the compiler (clang" \
  -DVELDRASK_FUZZ=ON -DVELDRASK_TESTS=OFF
stops "an option that is not AUTO, ON or OFF" "VELDRASK_BENCH is \"maybe\": it takes AUTO, ON or OFF" \
  -DVELDRASK_BENCH=maybe

# The libc++ build, in a folder of its own (another compiler).
if ! echo '#include <version>' | clang++ -stdlib=libc++ -x c++ -fsyntax-only - > "$work/log" 2>&1; then
  fail "clang with libc++: not there (tools/install-deps.sh ci installs clang libc++-dev libc++abi-dev)"
else
  build="$work/build-libcxx"
  common=(-G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ "$@")
  no_bench_libcxx="Benchmarks: not built, missing Google Benchmark built with libc++ (Debian's libbenchmark-dev links only with libstdc++)"
  before=$failures
  builds "clang with libc++: the program and the tests" "Tests: built|$no_bench_libcxx" -DVELDRASK_TESTS=ON
  if ((failures == before)); then
    if ctest --test-dir "$build" --output-on-failure -j"$(nproc)" > "$work/log" 2>&1; then
      echo "ok: clang with libc++: $(grep -o '[0-9]*% tests passed.*' "$work/log" | head -n 1)"
    else
      fail "clang with libc++: tests failed"
    fi
  fi
fi

if ((failures)); then
  echo "$failures option mixes failed"
  exit 1
fi
echo "every option mix configured and built as expected"
