#!/usr/bin/env bash
# Benchmark: CSV->CSV and CSV->TSV of a generated 10-column file with quotes,
# non-ASCII text, dates and numbers, side by side with Miller, DuckDB at one
# thread and cat. Reports wall time, peak memory and the ratios to quorlane.
# Usage: bench/convert_csv.sh [rows]   (default 1000000; RUNS=n runs per tool, best wall time kept)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="$here/build/bench"
bench_workdir bench

bench_build "$build" quorlane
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

bench_runs=3

bench_measure "quorlane csv->csv" "$exe" session="$work/csv.qlx" logfile="$work/csv.log"
bench_measure "quorlane csv->tsv" "$exe" session="$work/tsv.qlx" logfile="$work/tsv.log"
bench_measure "quorlane csv->tsv (1/10 rows)" "$exe" session="$work/small.qlx" logfile="$work/small.log"
bench_measure "mlr csv->csv" mlr --csv cat "$work/data.csv"
bench_measure "mlr csv->tsv" mlr --icsv --otsv cat "$work/data.csv"
if [ -n "$duck" ]; then
  bench_measure "duckdb(1 thread) csv->csv" $duck "$work/data.csv" "$work/d.csv" ,
  bench_measure "duckdb(1 thread) csv->tsv" $duck "$work/data.csv" "$work/d.tsv" '\t'
fi
bench_measure "cat" cat "$work/data.csv"

python3 - "$work/q.csv" "$work/data.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as a, open(sys.argv[2], newline='', encoding='utf-8') as b:
    same = list(csv.reader(a)) == list(csv.reader(b))
print("quorlane csv->csv output equals the input as CSV records:", same)
PY
grep -h "records" "$work/csv.log" "$work/tsv.log" | tail -n 4 || true

bench_base() { [[ "$1" == *"csv->csv"* ]] && echo "quorlane csv->csv" || echo "quorlane csv->tsv"; }
bench_table "quorlane/this" base/this
