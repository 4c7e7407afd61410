#!/usr/bin/env bash
# Benchmark: CSV->CSV and CSV->TSV of a generated 10-column file with quotes,
# non-ASCII text, dates and numbers, side by side with Miller, DuckDB
# (DUCK_THREADS threads, default 2) and cat; all pinned to the cores CORES
# (default 6,7) and run in turns. Reports wall time, peak memory and the
# ratios to quorlane.
# Usage: bench/convert_csv.sh [rows]   (default 1000000; RUNS=n rounds, default 3, best wall time kept;
#        QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="$here/build/bench"
bench_workdir bench

bench_quorlane "$build"

/usr/bin/python3 "$here/bench/gen_csv.py" "$work/data.csv" "$rows"
/usr/bin/python3 "$here/bench/gen_csv.py" "$work/small.csv" "$((rows / 10))"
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
duckdir="${DUCKDB_DIR:-$work/duck}"
if bench_duckdb "$duckdir"; then
  cat >"$duckdir/csv.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, dst, delim, threads] = process.argv.slice(2);
const db = await DuckDBInstance.create(':memory:', { threads });
const con = await db.connect();
await con.run(`COPY (SELECT * FROM read_csv('${src}', header=true, all_varchar=true)) TO '${dst}' (HEADER, DELIMITER '${delim}')`);
JS
  duck="$duckdir/csv.mjs"
else
  echo "note: @duckdb/node-api did not install; DuckDB skipped"
fi

bench_runs=3
threads="${DUCK_THREADS:-2}"

bench_add "csv->csv quorlane" "$exe" session="$work/csv.qlx" logfile="$work/csv.log"
bench_add "csv->csv mlr" sh -c "exec mlr --csv cat '$work/data.csv' >'$work/m.csv'"
[ -z "$duck" ] || bench_add "csv->csv duckdb" node "$duck" "$work/data.csv" "$work/d.csv" , "$threads"
bench_add "csv->csv cat" sh -c "exec cat '$work/data.csv' >'$work/c.csv'"
bench_alternate
bench_add "csv->tsv quorlane" "$exe" session="$work/tsv.qlx" logfile="$work/tsv.log"
bench_add "csv->tsv mlr" sh -c "exec mlr --icsv --otsv cat '$work/data.csv' >'$work/m.tsv'"
[ -z "$duck" ] || bench_add "csv->tsv duckdb" node "$duck" "$work/data.csv" "$work/d.tsv" '\t' "$threads"
bench_add "csv(1/10)->tsv quorlane" "$exe" session="$work/small.qlx" logfile="$work/small.log"
bench_alternate

/usr/bin/python3 - "$work/q.csv" "$work/data.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as a, open(sys.argv[2], newline='', encoding='utf-8') as b:
    same = list(csv.reader(a)) == list(csv.reader(b))
print("quorlane csv->csv output equals the input as CSV records:", same)
PY
grep -h "records" "$work/csv.log" "$work/tsv.log" | tail -n 4 || true

bench_base() { echo "${1%% *} quorlane"; }
bench_table "quorlane/this" base/this
