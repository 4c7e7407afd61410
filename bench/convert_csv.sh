#!/usr/bin/env bash
# Benchmark: CSV->CSV and CSV->TSV of a generated 10-column file with quotes,
# non-ASCII text, dates and numbers, side by side with Miller, DuckDB at one
# thread and cat. Reports wall time, peak memory and the ratios to quorlane.
# Usage: bench/convert_csv.sh [rows]   (default 1000000; RUNS=n runs per tool, best wall time kept)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rows="${1:-1000000}"
build="$here/build/bench"
work="$(mktemp -d /tmp/quorlane-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
exe="$build/app/quorlane"

python3 "$here/bench/gen_csv.py" "$work/data.csv" "$rows"
python3 "$here/bench/gen_csv.py" "$work/small.csv" "$((rows / 10))"
echo "Input: $rows rows, $(du -h "$work/data.csv" | cut -f1)"

session() {  # session <file> <source> <dest> <dest type> <delimiter>
  cat >"$1" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Csv
DestType=$4
SourceFile=$2
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
DestFile=$3
Encoding=UTF-8
DestDelimiter=$5
DestQuotedBy=$([ "$4" = Tsv ] && echo None || echo '"')
DestQuotedNumber=0
DestHeader=-1
ErrorsToAllow=0
QLX
}
session "$work/csv.qlx" "$work/data.csv" "$work/q.csv" Csv ,
session "$work/tsv.qlx" "$work/data.csv" "$work/q.tsv" Tsv TAB
session "$work/small.qlx" "$work/small.csv" "$work/small.tsv" Tsv TAB

duck=""
if (cd "$work" && npm install --silent --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1); then
  cat >"$work/duck.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, dst, delim] = process.argv.slice(2);
const db = await DuckDBInstance.create(':memory:', { threads: '1' });
const con = await db.connect();
await con.run(`COPY (SELECT * FROM read_csv('${src}', header=true, all_varchar=true)) TO '${dst}' (HEADER, DELIMITER '${delim}')`);
JS
  duck="node $work/duck.mjs"
else
  echo "note: @duckdb/node-api did not install; DuckDB skipped"
fi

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

measure "quorlane csv->csv" "$exe" session="$work/csv.qlx" logfile="$work/csv.log"
measure "quorlane csv->tsv" "$exe" session="$work/tsv.qlx" logfile="$work/tsv.log"
measure "quorlane csv->tsv (1/10 rows)" "$exe" session="$work/small.qlx" logfile="$work/small.log"
measure "mlr csv->csv" mlr --csv cat "$work/data.csv"
measure "mlr csv->tsv" mlr --icsv --otsv cat "$work/data.csv"
if [ -n "$duck" ]; then
  measure "duckdb(1 thread) csv->csv" $duck "$work/data.csv" "$work/d.csv" ,
  measure "duckdb(1 thread) csv->tsv" $duck "$work/data.csv" "$work/d.tsv" '\t'
fi
measure "cat" cat "$work/data.csv"

python3 - "$work/q.csv" "$work/data.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as a, open(sys.argv[2], newline='', encoding='utf-8') as b:
    same = list(csv.reader(a)) == list(csv.reader(b))
print("quorlane csv->csv output equals the input as CSV records:", same)
PY
grep -h "records" "$work/csv.log" "$work/tsv.log" | tail -n 4 || true

qcsv=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="quorlane csv->csv"{print $2}')
qtsv=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="quorlane csv->tsv"{print $2}')
printf '\n%-32s %10s %12s %14s\n' "tool" "wall s" "peak MiB" "quorlane/this"
for r in "${results[@]}"; do
  IFS='|' read -r name wall rss <<<"$r"
  base="$qtsv"; [[ "$name" == *"csv->csv"* ]] && base="$qcsv"
  ratio=$(awk -v a="$base" -v b="$wall" 'BEGIN{ if (b>0) printf "%.2f", a/b; else print "-" }')
  printf '%-32s %10s %12s %14s\n' "$name" "$wall" "$rss" "$ratio"
done
