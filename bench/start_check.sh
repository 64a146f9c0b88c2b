#!/usr/bin/env bash
# The cost of the start-up check: the program started (headless, to its
# title screen and out again) on a folder of COUNT companies with notes and
# COUNT sales, once as after a clean end and once as after a run that did
# not close its files, when it checks the six files before its menu.
# Builds zelvantor and tbxutil (Release) first.
#
#   bench/start_check.sh [FOLDER] [COUNT...]     (default: 1000 100000)
#
# FOLDER (default build/start_check_bench) should lie on a disk.  Each time
# is the median of three starts; "rebuilt" is a start whose check finds a
# key file of each of the two files out of step and rebuilds them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build/start_check_bench}"
shift || true
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 100000)
"$here/scripts/ensure-packages" g++ cmake ninja-build bc >/dev/null
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZV_TESTS=OFF -DZV_BENCH=OFF >/dev/null
cmake --build "$here/build/release" --target zelvantor tbxutil >/dev/null
zv="$here/build/release/zelvantor"
tbx="$here/build/release/tools/tbxutil"

seconds() {  # the wall time of a start of the program in $data, in seconds
  local start end
  start=$(date +%s.%N)
  (cd "$data" && ZV_PLATFORM=headless "$zv" >/dev/null 2>&1 || true)
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
left_open() { printf 'OPEN 1\n' >"$data/ZELVANTOR.LCK"; }
# A key file whose header counts one entry less: the check finds it out of step.
out_of_step() {
  for k in COMPANY.K01 SALES.K02; do
    printf '\x00\x00\x00\x00' | dd of="$data/$k" bs=1 seek=4 conv=notrunc status=none
  done
}

printf '%10s %12s %14s %12s %14s\n' records "clean start" "after a crash" "check costs" "with rebuilds"
for count in "${counts[@]}"; do
  data="$dir/$count"
  rm -rf "$data" && mkdir -p "$data"
  "$here/bench/companies_csv.sh" "$count" >"$dir/companies.csv"
  awk -v n="$count" 'BEGIN {
    print "COMPANY,DATE,ITEM,QUANTITY,AMOUNT,ARP,INVP"
    for (i = 1; i <= n; ++i)
      printf "Company %07d,2024-%02d-%02d,Item %d,%d,%d.50,N,N\n",
             (i * 7919) % 10000019, 1 + i % 12, 1 + i % 28, i % 50, i % 9, i % 1000
  }' >"$dir/sales.csv"
  "$tbx" import "$data" COMPANY "$dir/companies.csv" >/dev/null
  "$tbx" import "$data" SALES "$dir/sales.csv" >/dev/null
  seconds >/dev/null  # makes the other four files
  clean=() crashed=() rebuilt=()
  for run in 1 2 3; do
    clean+=("$(seconds)")
    left_open
    crashed+=("$(seconds)")
    left_open
    out_of_step
    rebuilt+=("$(seconds)")
  done
  c=$(median "${clean[@]}") k=$(median "${crashed[@]}") r=$(median "${rebuilt[@]}")
  printf '%10d %10.3f s %12.3f s %10.3f s %12.3f s\n' "$count" "$c" "$k" "$(echo "$k - $c" | bc -l)" "$r"
done
