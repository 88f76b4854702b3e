#!/usr/bin/env bash
# Checks the Debian package of the program:
#   - lintian finds nothing in it, at every level (pedantic included) but
#     what the package's own overrides say, each with its reason;
#   - its Depends line, which packaging/packaging.cmake writes out, is the
#     one dpkg-shlibdeps works out from the program it holds: the shared
#     libraries it loads, at the versions its symbols need.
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
written=$(dpkg-deb -f "$deb" Depends)
if [[ $derived != "$written" ]]; then
  echo "check-deb: $name: Depends is \"$written\", but the program needs \"$derived\"" >&2
  echo "  (packaging/packaging.cmake writes the line: change it there, in README.md and in docs/building.md)" >&2
  exit 1
fi
echo "check-deb: $name: Depends \"$written\" is what the program needs"
