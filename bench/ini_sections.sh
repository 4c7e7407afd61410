#!/usr/bin/env bash
# How the INI source grows with the number of sections: a file of N sections
# (two entries each) converted to CSV, the last section chosen, at each N of
# SECTIONS. Each N is twice the one before: a time that doubles with it is
# linear, one that grows four times is quadratic. Not a test.
# Usage: bench/ini_sections.sh   (SECTIONS="20000 40000 80000"; RUNS=3;
#        QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
sections="${SECTIONS:-20000 40000 80000}"
# shellcheck disable=SC2034  # read by bench_measure
bench_runs=3
bench_workdir ini-sections
bench_quorlane "$here/build/rel"

for n in $sections; do
  /usr/bin/python3 - "$work/s$n.ini" "$n" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "w", newline="") as f:
    for i in range(n):
        f.write("[Section %d]\r\nid=%d\r\nname=shop %d\r\n" % (i, i, i))
PY
  printf '[Convert]\nConvertType=FileToFile\nSourceType=Ini\nDestType=Csv\nSourceFile=%s\nDataSection=Section %d\nDestFile=%s\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy="\nDestHeader=-1\n' \
    "$work/s$n.ini" "$((n - 1))" "$work/s$n.csv" >"$work/s$n.qlx"
  bench_measure "$n sections" "$exe" "session=$work/s$n.qlx" "logfile=$work/s$n.log"
  grep -q "shop $((n - 1))" "$work/s$n.csv" || echo "$n sections: the last section was not read" >&2
done
# Each row against the one before it (the first against itself).
bench_base() {
  local row before="$1"
  for row in "${bench_results[@]}"; do
    [ "${row%%|*}" = "$1" ] && break
    before="${row%%|*}"
  done
  echo "$before"
}
bench_table "x the row before" this/base
