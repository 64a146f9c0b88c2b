#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR, checks that every file lands where the installed
# program and man look for it and that nothing else is installed, and runs what was installed.
#
#   check_install.sh BUILD-DIR HAS-HELP-FILE(0|1)
set -euo pipefail
build="$1"
has_help="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

DESTDIR="$root/stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/stage/usr"

expected=(
  bin/tbxutil
  bin/zelvantor
  share/doc/zelvantor/README.md
  share/doc/zelvantor/changelog.gz
  share/doc/zelvantor/copyright
  share/doc/zelvantor/user-guide.md
  share/man/man1/tbxutil.1.gz
  share/man/man1/zelvantor.1.gz
)
[ "$has_help" = 1 ] && expected+=(share/zelvantor/TAMBRIX.HLP)
want="$(printf '%s\n' "${expected[@]}" | sort)"
got="$(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | sort)"
[ "$got" = "$want" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$got") || true)"
[ -x "$usr/bin/zelvantor" ] && [ -x "$usr/bin/tbxutil" ] || fail "the programs are not executable"

# The manual pages: compressed roff that formats without a single warning.
for page in zelvantor tbxutil; do
  warnings="$(gzip -dc "$usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  # mandoc's lint at its warning level: a date that parses, sound macros (its style
  # notes, such as source lines over 80 bytes, are left aside).
  if command -v mandoc >/dev/null 2>&1; then
    lint="$(gzip -dc "$usr/share/man/man1/$page.1.gz" | mandoc -T lint -W warning 2>&1)" ||
      fail "$page.1: $lint"
  fi
done

# The installed programs run: tbxutil lists its commands, and zelvantor started in an empty
# folder creates its files and shows the main menu after Enter on the title screen (the key
# script then runs out, which ends the program as a hang-up does, with status 255).
# The changelog's latest entry is of the version the programs report.
version="$("$usr/bin/tbxutil" --version)"
entry="$(gzip -dc "$usr/share/doc/zelvantor/changelog.gz" | head -n 1)"
[[ "$entry" == "zelvantor (${version#tbxutil }) "* ]] ||
  fail "the changelog's latest entry ($entry) is not of $version"

help="$("$usr/bin/tbxutil" --help)" || fail "tbxutil --help failed"
grep -q '^  verify ' <<<"$help" || fail "tbxutil --help lists no verify command: $help"

data="$root/data"
mkdir "$data"
status=0
(cd "$data" && ZV_PLATFORM=headless ZV_KEYS="Enter" ZV_SCREEN_OUT="$root/screen.txt" \
  "$usr/bin/zelvantor") || status=$?
[ "$status" = 255 ] || fail "installed zelvantor ended with status $status, not 255"
[ -f "$data/COMPANY.DAT" ] || fail "installed zelvantor created no COMPANY.DAT"
grep -q 'Record Sales' "$root/screen.txt" || fail "installed zelvantor showed no main menu"
