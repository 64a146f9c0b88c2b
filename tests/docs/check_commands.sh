#!/usr/bin/env bash
# The commands of README.md and docs/user-guide.md work when followed literally.
#
# A block of commands that a reader can run as it stands is marked by the line
#
#   <!-- runnable -->
#
# just before it (an indented block, or a fenced one).  Each document's marked blocks run in
# order, each in its own bash with -e and pipefail, in a fresh home folder that holds a data
# folder ~/sales with a few companies, with the built zelvantor and tbxutil first on the PATH.
# A block passes when it exits 0 and writes nothing on standard error.  The README's list of
# the packages that ./test and ./run install must name every one of them.
#
#   check_commands.sh SOURCE-DIR ZELVANTOR TBXUTIL
set -euo pipefail
source="$1"
zelvantor="$(realpath "$2")"
tbxutil="$(realpath "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "documented commands: $*" >&2
  failures=$((failures + 1))
}

# The packages: every name given to scripts/ensure-packages in ./test and ./run, in backticks
# in the README.
for script in test run; do
  for package in $(awk '/scripts\/ensure-packages"/ { on = 1 }
                        on { line = $0; sub(/.*ensure-packages"/, "", line); sub(/\\$/, "", line)
                             print line; if ($0 !~ /\\$/) on = 0 }' "$source/$script"); do
    grep -q "\`$package\`" "$source/README.md" ||
      fail "README.md does not name the package $package that ./$script installs"
  done
done

# The marked blocks of a document, each ending with a line "#END-OF-BLOCK <line number>".
blocks() {
  awk '
    function flush() { if (n) { print block "#END-OF-BLOCK " start; block = ""; n = 0 } }
    /^[ \t]*<!-- runnable -->[ \t]*$/ { flush(); marked = 1; fenced = 0; indent = -1; next }
    marked && indent < 0 && /^[ \t]*$/ { next }
    marked && indent < 0 {
      match($0, /^ */); indent = RLENGTH; start = NR
      if (substr($0, indent + 1, 3) == "```") { fenced = 1; next }
    }
    marked && fenced && substr($0, indent + 1, 3) == "```" { flush(); marked = 0; next }
    marked && !fenced && !/^[ \t]*$/ && match($0, /^ */) && RLENGTH < indent {
      flush(); marked = 0
    }
    marked && (fenced || /^[ \t]*$/ || substr($0, 1, indent) ~ /^ *$/) {
      block = block substr($0, indent + 1) "\n"; n++
    }
    END { flush() }
  ' "$1"
}

# A home folder with ~/sales: the six files, created by the program, and three companies.
make_home() {
  local home="$1"
  mkdir -p "$home/sales" "$home/bin"
  ln -s "$zelvantor" "$home/bin/zelvantor"
  ln -s "$tbxutil" "$home/bin/tbxutil"
  (cd "$home/sales" && ZV_PLATFORM=headless ZV_KEYS=Enter ZV_SCREEN_OUT=/dev/null \
    "$zelvantor" >/dev/null 2>&1) || true
  [ -f "$home/sales/COMPANY.DAT" ] || { echo "documented commands: no data folder made" >&2; exit 1; }
  printf 'NAME,CITY\nAcme Tools,Springfield\nBrill & Co,Shelbyville\nCorvo,Ogdenville\n' \
    >"$work/companies.csv"
  "$tbxutil" import "$home/sales" COMPANY "$work/companies.csv" >/dev/null
}

for doc in README.md docs/user-guide.md; do
  home="$work/home-${doc//\//-}"
  make_home "$home"
  count=0
  block=""
  while IFS= read -r line; do
    if [[ "$line" == "#END-OF-BLOCK "* ]]; then
      count=$((count + 1))
      status=0
      (cd "$home" && HOME="$home" PATH="$home/bin:$PATH" bash -e -o pipefail -c "$block") \
        >"$work/out" 2>"$work/err" || status=$?
      if [ "$status" != 0 ] || [ -s "$work/err" ]; then
        fail "$doc, the block at line ${line#\#END-OF-BLOCK } (exit status $status):
$block--- standard output:
$(cat "$work/out")
--- standard error:
$(cat "$work/err")"
      fi
      block=""
    else
      block+="$line"$'\n'
    fi
  done < <(blocks "$source/$doc")
  [ "$count" -gt 0 ] || fail "$doc has no block marked <!-- runnable -->"
done
[ "$failures" = 0 ] || exit 1
