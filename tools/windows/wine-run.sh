#!/bin/sh
# Runs a Windows program under Wine, its standard streams passed through and
# its exit status as this script's own:
#   tools/windows/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# For the batch tests: VELDRASK_PROGRAM="$PWD/tools/windows/wine-run.sh
# $PWD/build-windows/veldrask.exe". The Wine prefix is the caller's
# (WINEPREFIX); Wine's own messages are off unless WINEDEBUG says otherwise.
# Debian calls the loader wine, with wine64 beside it on some systems.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if command -v wine >/dev/null 2>&1; then
  exec wine "$@"
fi
exec wine64 "$@"
