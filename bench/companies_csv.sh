#!/usr/bin/env bash
# Writes a CSV file of COUNT companies with two lines of notes each, for
# tbxutil import, to standard output.
#
#   bench/companies_csv.sh COUNT
set -euo pipefail
awk -v n="$1" 'BEGIN {
  print "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES"
  for (i = 1; i <= n; ++i)
    printf "Company %07d,%d Main Street,Springfield,MA,%05d-%04d,(617)555-%04d,%d.25,\"Customer since %d\nCalls on Mondays\"\n",
           (i * 7919) % 10000019, i, i % 100000, i % 10000, i % 10000, i % 5000, 1990 + i % 30
}'
