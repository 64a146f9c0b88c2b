#!/usr/bin/env bash
# Builds the Debian package as the README says (Release, cpack -G DEB) in BUILD-DIR and has
# lintian check it, pedantic tags included: no error and no warning may remain.  Without
# lintian (a system without Debian's tools) it says so and checks nothing.
#
#   check_package.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
source="$1"
build="$2"
if ! command -v lintian >/dev/null 2>&1; then
  echo "package check: lintian is not installed; the package is not checked" >&2
  exit 0
fi
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF \
  -DZV_BENCH=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/zelvantor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/zelvantor_*.deb)
[ -f "${deb[0]}" ] || { echo "package check: cpack made no package" >&2; exit 1; }
# lintian warns when run as root (as CI does); that line is not a finding.
lintian --pedantic --fail-on error,warning "${deb[0]}" 2> >(grep -v 'running with root privileges' >&2)
echo "package check: ${deb[0]##*/} passes lintian"
