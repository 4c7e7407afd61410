#!/usr/bin/env bash
# Benchmark: CSV -> SQLite insert script and CSV -> PostgreSQL upsert script,
# beside CSV -> TSV of the same generated file. Reports wall time and peak
# memory of each and the ratio to CSV -> TSV (aim: within 2x, memory flat).
# Usage: bench/convert_sql.sh [rows]   (default 1000000; RUNS=n runs per case, best wall time kept)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rows="${1:-1000000}"
build="${BUILD:-$here/build/bench}"
work="$(mktemp -d /tmp/quorlane-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

if [ -z "${BUILD:-}" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target quorlane >/dev/null
fi
exe="$build/app/quorlane"

/usr/bin/python3 "$here/bench/gen_csv.py" "$work/data.csv" "$rows"
/usr/bin/python3 "$here/bench/gen_csv.py" "$work/small.csv" "$((rows / 10))"
echo "Input: $rows rows, $(du -h "$work/data.csv" | cut -f1)"

fields="Id***|Name***|City***|OrderDate**yyyy-mm-dd*|ShipTime***|Amount***|Qty***|Rate***|Flag***|Note***"
session() {  # session <file> <source> <dest> <dest type> [sql type] [mode]
  {
    printf '[Convert]\nConvertType=FileToFile\nSourceType=Csv\nDestType=%s\nSourceFile=%s\n' "$4" "$2"
    printf 'SourceEncodingName=UTF-8\nSourceDelimiter=,\nSourceQuotedBy="\nSourceHeader=-1\n'
    printf 'DestFile=%s\nEncoding=UTF-8\nErrorsToAllow=0\n' "$3"
    if [ "$4" = Sql ]; then
      printf 'DestDBType=%s\nDestTable=orders\nDestMode=%s\nDestUpdateKey=Id\nFields=%s\n' "$5" "$6" "$fields"
    else
      printf 'DestDelimiter=TAB\nDestQuotedBy=None\nDestQuotedNumber=0\nDestHeader=-1\n'
    fi
  } >"$1"
}
session "$work/tsv.qlx" "$work/data.csv" "$work/q.tsv" Tsv
session "$work/sqlite.qlx" "$work/data.csv" "$work/q_sqlite.sql" Sql SQLite Insert
session "$work/pg.qlx" "$work/data.csv" "$work/q_pg.sql" Sql PostgreSQL Upsert
session "$work/small.qlx" "$work/small.csv" "$work/small.sql" Sql SQLite Insert

results=()
runs="${RUNS:-3}"
measure() {  # measure <name> <command...>: the best wall time of $runs runs, the largest peak
  local name="$1"; shift
  local best="" peak=0 wall rss
  for _ in $(seq "$runs"); do
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { echo "$name failed:"; cat "$work/err.txt"; }
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$work/time.txt")
    best=$(awk -v a="$best" -v b="$wall" 'BEGIN{ print (a=="" || b<a) ? b : a }')
    peak=$(awk -v a="$peak" -v b="$rss" 'BEGIN{ print (b>a) ? b : a }')
  done
  results+=("$name|$best|$peak")
}

measure "csv->tsv" "$exe" session="$work/tsv.qlx" logfile="$work/tsv.log"
measure "csv->sqlite insert" "$exe" session="$work/sqlite.qlx" logfile="$work/sqlite.log"
measure "csv->postgres upsert" "$exe" session="$work/pg.qlx" logfile="$work/pg.log"
measure "csv->sqlite insert (1/10 rows)" "$exe" session="$work/small.qlx" logfile="$work/small.log"
grep -h "records" "$work/sqlite.log" "$work/pg.log" | tail -n 2 || true

base=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="csv->tsv"{print $2}')
printf '\n%-32s %10s %12s %12s\n' "case" "wall s" "peak MiB" "x csv->tsv"
for r in "${results[@]}"; do
  IFS='|' read -r name wall rss <<<"$r"
  ratio=$(awk -v a="$base" -v b="$wall" 'BEGIN{ if (a>0) printf "%.2f", b/a; else print "-" }')
  printf '%-32s %10s %12s %12s\n' "$name" "$wall" "$rss" "$ratio"
done
