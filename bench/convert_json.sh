#!/usr/bin/env bash
# Benchmark: JSON Lines -> CSV and a JSON document (one array of records) ->
# CSV, records of 10 members, side by side with Miller and DuckDB at one
# thread. Reports wall time, peak memory and the ratios to quorlane; a second
# JSON Lines file of a tenth of the size shows whether memory stays flat.
# Usage: bench/convert_json.sh [records]   (default 1000000, about 150 MB; RUNS=n runs per tool, best kept)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="$here/build/bench"
bench_workdir json-bench

command -v mlr >/dev/null || { echo "Miller (mlr) is missing: apt-get install miller" >&2; exit 1; }
JOBS="${JOBS:-3}" bench_build "$build" quorlane
exe="$build/app/quorlane"

python3 "$here/bench/gen_json.py" "$work/data.jsonl" "$rows" lines
python3 "$here/bench/gen_json.py" "$work/small.jsonl" "$((rows / 10))" lines
python3 "$here/bench/gen_json.py" "$work/data.json" "$rows" document
echo "Input: $rows records; JSON Lines $(du -h "$work/data.jsonl" | cut -f1), document $(du -h "$work/data.json" | cut -f1)"

session() {  # session <file> <source> <dest>
  cat >"$1" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Json
DestType=Csv
SourceFile=$2
DataItem=[]
DestFile=$3
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestHeader=-1
ErrorsToAllow=0
QLX
}
session "$work/lines.qlx" "$work/data.jsonl" "$work/q_lines.csv"
session "$work/small.qlx" "$work/small.jsonl" "$work/q_small.csv"
session "$work/doc.qlx" "$work/data.json" "$work/q_doc.csv"

duck=""
if (cd "$work" && npm install --silent --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1); then
  cat >"$work/duck.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, dst, format] = process.argv.slice(2);
const db = await DuckDBInstance.create(':memory:', { threads: '1' });
const con = await db.connect();
await con.run(`COPY (SELECT * FROM read_json('${src}', format='${format}')) TO '${dst}' (HEADER)`);
JS
  duck="node $work/duck.mjs"
else
  echo "note: @duckdb/node-api did not install; DuckDB skipped"
fi

bench_runs=1

bench_measure "quorlane jsonl->csv" "$exe" session="$work/lines.qlx" logfile="$work/lines.log"
bench_measure "quorlane jsonl->csv (1/10)" "$exe" session="$work/small.qlx" logfile="$work/small.log"
bench_measure "quorlane document->csv" "$exe" session="$work/doc.qlx" logfile="$work/doc.log"
bench_measure "mlr jsonl->csv" mlr --ijsonl --ocsv cat "$work/data.jsonl"
bench_measure "mlr document->csv" mlr --ijson --ocsv cat "$work/data.json"
if [ -n "$duck" ]; then
  bench_measure "duckdb(1 thread) jsonl->csv" $duck "$work/data.jsonl" "$work/d_lines.csv" newline_delimited
  bench_measure "duckdb(1 thread) document->csv" $duck "$work/data.json" "$work/d_doc.csv" array
fi

python3 - "$work/q_lines.csv" "$work/q_doc.csv" "$work/data.jsonl" <<'PY'
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as a, open(sys.argv[2], newline='', encoding='utf-8-sig') as b:
    lines, doc = list(csv.reader(a)), list(csv.reader(b))
with open(sys.argv[3], encoding='utf-8') as f:
    n = sum(1 for _ in f)
print("records written: jsonl", len(lines) - 1, "document", len(doc) - 1, "of", n, "; same records:", lines == doc)
PY

bench_base() { [[ "$1" == *"document"* ]] && echo "quorlane document->csv" || echo "quorlane jsonl->csv"; }
bench_table "quorlane/this" base/this
