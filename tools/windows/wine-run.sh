#!/bin/sh
# Runs a Windows program under Wine for the tests, its standard streams
# passed through and its exit status as this script's own:
#   tools/windows/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# CTest runs the Windows build's test programs with it (the toolchain file
# makes it the emulator), and the batch tests take it as the program:
# VELDRASK_PROGRAM="$PWD/tools/windows/wine-run.sh $PWD/build-windows/veldrask.exe".
# The Wine prefix is the caller's (WINEPREFIX). Whatever else the caller's
# environment holds, a run is the same:
#   - The locale is C.UTF-8. Wine maps Windows file names to Unix ones
#     through the locale's character set: in the C locale it cannot name
#     café.pal at all.
#   - The address space is not randomised (setarch -R). Debian's Wine loader
#     is linked at a fixed address below the page where Wine maps every
#     process's shared user data (0x7ffe0000), and the kernel starts the
#     loader's heap at a random point of the gigabyte above the loader: about
#     one start in ten thousand, the heap covers that page, and Wine ends the
#     process with exit status 1 before the program has run at all ("wine:
#     failed to map the shared user data: c0000018").
#   - Wine's own messages are off, unless WINEDEBUG says otherwise, but for
#     its errors about the address space: should Wine fail so all the same,
#     the test's output says it.
# Debian calls the loader wine, with wine64 beside it on some systems.
: "${WINEDEBUG:=-all,err+virtual}"
LC_ALL=C.UTF-8
export WINEDEBUG LC_ALL
loader=$(command -v wine || command -v wine64) || {
  echo "wine-run.sh: Wine is not installed (Debian: wine wine64)" >&2
  exit 127
}
exec setarch "$(uname -m)" -R "$loader" "$@"
