#!/usr/bin/env bash
# The bulk tools on 100,000 companies, on disk: the time of `tbxutil import`
# and `tbxutil rebuild`, and the peak memory of `tbxutil verify` against the
# size of the files it checks.  Builds tbxutil (Release) first.
#
#   bench/bulk_tools.sh [FOLDER] [COUNT]
#
# FOLDER (default build/bulk_bench) must lie on a disk, not in memory
# (/dev/shm), for the import's syncs to cost what they cost.  Each measure is
# the median of three runs.  Needs GNU time (/usr/bin/time) for the memory.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build/bulk_bench}"
count="${2:-100000}"
"$here/scripts/ensure-packages" g++ cmake ninja-build time bc >/dev/null
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZV_TESTS=OFF -DZV_BENCH=OFF >/dev/null
cmake --build "$here/build/release" --target tbxutil >/dev/null
tbx="$here/build/release/tools/tbxutil"

mkdir -p "$dir"
csv="$dir/companies.csv"
awk -v n="$count" 'BEGIN {
  print "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES"
  for (i = 1; i <= n; ++i)
    printf "Company %07d,%d Main Street,Springfield,MA,%05d-%04d,(617)555-%04d,%d.25,\"Customer since %d\nCalls on Mondays\"\n",
           (i * 7919) % 10000019, i, i % 100000, i % 10000, i % 10000, i % 5000, 1990 + i % 30
}' >"$csv"

seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

imports=() rebuilds=() peaks=()
for run in 1 2 3; do
  data="$dir/run$run"
  rm -rf "$data" && mkdir -p "$data"
  imports+=("$(seconds "$tbx" import "$data" COMPANY "$csv")")
  rebuilds+=("$(seconds "$tbx" rebuild "$data" COMPANY)")
  peaks+=("$(/usr/bin/time -f %M "$tbx" verify "$data" COMPANY 2>&1 >/dev/null | tail -1)")
done
bytes=$(cat "$data"/COMPANY.* | wc -c)
peak=$(median "${peaks[@]}")
printf 'companies              %d\n' "$count"
printf 'import                 %.2f s\n' "$(median "${imports[@]}")"
printf 'rebuild                %.3f s\n' "$(median "${rebuilds[@]}")"
printf 'files                  %d KiB\n' $((bytes / 1024))
printf 'verify peak memory     %d KiB (%.2fx the files)\n' "$peak" "$(echo "$peak * 1024 / $bytes" | bc -l)"
rm -rf "$dir"/run?
