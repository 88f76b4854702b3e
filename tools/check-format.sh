#!/usr/bin/env bash
# Checks the formatting that .clang-format gives.
#   tools/check-format.sh          every C and C++ file git tracks (as CI does)
#   tools/check-format.sh BASE     only the lines changed since BASE
# Prints what clang-format would change and fails when there is anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (Debian: clang-format)" >&2; exit 2; }
  mapfile -t files < <(git ls-files -- '*.cc' '*.h' '*.c')
  if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "check-format: the files above are not formatted (run: clang-format -i FILE)" >&2
    exit 1
  fi
  echo "check-format: all ${#files[@]} C and C++ files are formatted"
  exit 0
fi
base=$1
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "check-format: no commit $base to compare with; nothing to check"
  exit 0
fi
command -v git-clang-format >/dev/null || { echo "check-format: git-clang-format is missing (Debian: clang-format)" >&2; exit 2; }
diff=$(git clang-format --quiet --diff --extensions cc,h,c "$base" -- src tests bench fuzz tools || true)
if [ -n "$diff" ] && [ "$diff" != "no modified files to format" ] && [ "$diff" != "clang-format did not modify any files" ]; then
  echo "$diff"
  echo "check-format: the lines above, changed since $base, are not formatted (run: git clang-format $base)" >&2
  exit 1
fi
echo "check-format: lines changed since $base are formatted"
