#!/usr/bin/env bash
# Checks that the lines changed since BASE (default: the commit before HEAD)
# are formatted as .clang-format says; the rest of the tree is left as it is.
# Prints the changes clang-format would make and fails when there are any.
#   tools/check-format.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-HEAD~1}
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "check-format: no commit $base to compare with; nothing to check"
  exit 0
fi
command -v git-clang-format >/dev/null || { echo "check-format: git-clang-format is missing (Debian: clang-format)" >&2; exit 2; }
diff=$(git clang-format --quiet --diff --extensions cc,h "$base" -- src tests bench fuzz || true)
if [ -n "$diff" ] && [ "$diff" != "no modified files to format" ] && [ "$diff" != "clang-format did not modify any files" ]; then
  echo "$diff"
  echo "check-format: the lines above, changed since $base, are not formatted (run: git clang-format $base)" >&2
  exit 1
fi
echo "check-format: lines changed since $base are formatted"
