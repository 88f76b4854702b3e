#!/usr/bin/env bash
# Checks the Debian package of the program:
#   - lintian finds nothing in it, at every level (pedantic included) but
#     what the package's own overrides say, each with its reason;
#   - its Depends line, which packaging/packaging.cmake writes out, is the
#     one dpkg-shlibdeps works out from the program it holds (the shared
#     libraries it links, at the versions its symbols need), followed by the
#     package of each library the program loads by name while it runs (the
#     terminfo library, once a terminal is taken over).
#   tools/check-deb.sh PACKAGE.deb
# Needs lintian and dpkg-dev (tools/install-deps.sh ci).
set -euo pipefail
deb=$(realpath "${1:?package}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$deb")

# lintian warns about being run as root, which CI is; it says nothing else
# that way.
lintian -i -I -E --pedantic --fail-on error,warning,info,pedantic "$deb" 2> >(grep -v "running with root privileges" >&2)
echo "check-deb: $name: lintian finds nothing at any level"

# The tree as dpkg-shlibdeps expects it in a package's build: the files
# and the control area under debian/PACKAGE, beside a control file.
package=$(dpkg-deb -f "$deb" Package)
mkdir "$work/debian"
dpkg-deb -R "$deb" "$work/debian/$package"
touch "$work/debian/control"
programs=()
while IFS= read -r -d '' file; do programs+=("${file#"$work"/}"); done < <(find "$work/debian/$package/usr/bin" -type f -print0)
derived=$(cd "$work" && dpkg-shlibdeps -O "${programs[@]}")
derived=${derived#shlibs:Depends=}
# The libraries a program names in its bytes but does not link are those it
# loads while it runs; each adds its package, at any version of that ABI.
for program in "${programs[@]}"; do
  linked=$(objdump -p "$work/$program" | awk '$1 == "NEEDED" { print $2 }')
  while IFS= read -r soname; do
    grep -qxF "$soname" <<< "$linked" && continue
    owner=$(dpkg -S "*/$soname" 2> /dev/null | head -n 1) || true
    [[ -n $owner ]] || { echo "check-deb: $name: no package holds $soname, which the program loads" >&2; exit 1; }
    derived+=", ${owner%%:*} (>= ${soname##*.so.})"
  done < <(strings -a "$work/$program" | grep -E '^lib[a-z0-9_+-]+\.so(\.[0-9]+)+$' | sort -u)
done
written=$(dpkg-deb -f "$deb" Depends)
if [[ $derived != "$written" ]]; then
  echo "check-deb: $name: Depends is \"$written\", but the program needs \"$derived\"" >&2
  echo "  (packaging/packaging.cmake writes the line: change it there, in README.md and in docs/building.md)" >&2
  exit 1
fi
echo "check-deb: $name: Depends \"$written\" is what the program needs"
