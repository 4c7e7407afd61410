#!/usr/bin/env bash
# Benchmark: JSON Lines -> CSV and a JSON document (one array of records) ->
# CSV, records of 10 members, side by side with Miller and DuckDB at one
# thread. Reports wall time, peak memory and the ratios to quorlane; a second
# JSON Lines file of a tenth of the size shows whether memory stays flat.
# Usage: bench/convert_json.sh [records]   (default 1000000, about 150 MB; RUNS=n runs per tool, best kept)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rows="${1:-1000000}"
build="$here/build/bench"
work="$(mktemp -d /tmp/quorlane-json-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

command -v mlr >/dev/null || { echo "Miller (mlr) is missing: apt-get install miller" >&2; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target quorlane >/dev/null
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

results=()
runs="${RUNS:-1}"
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

measure "quorlane jsonl->csv" "$exe" session="$work/lines.qlx" logfile="$work/lines.log"
measure "quorlane jsonl->csv (1/10)" "$exe" session="$work/small.qlx" logfile="$work/small.log"
measure "quorlane document->csv" "$exe" session="$work/doc.qlx" logfile="$work/doc.log"
measure "mlr jsonl->csv" mlr --ijsonl --ocsv cat "$work/data.jsonl"
measure "mlr document->csv" mlr --ijson --ocsv cat "$work/data.json"
if [ -n "$duck" ]; then
  measure "duckdb(1 thread) jsonl->csv" $duck "$work/data.jsonl" "$work/d_lines.csv" newline_delimited
  measure "duckdb(1 thread) document->csv" $duck "$work/data.json" "$work/d_doc.csv" array
fi

python3 - "$work/q_lines.csv" "$work/q_doc.csv" "$work/data.jsonl" <<'PY'
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as a, open(sys.argv[2], newline='', encoding='utf-8-sig') as b:
    lines, doc = list(csv.reader(a)), list(csv.reader(b))
with open(sys.argv[3], encoding='utf-8') as f:
    n = sum(1 for _ in f)
print("records written: jsonl", len(lines) - 1, "document", len(doc) - 1, "of", n, "; same records:", lines == doc)
PY

qlines=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="quorlane jsonl->csv"{print $2}')
qdoc=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="quorlane document->csv"{print $2}')
printf '\n%-34s %10s %12s %14s\n' "tool" "wall s" "peak MiB" "quorlane/this"
for r in "${results[@]}"; do
  IFS='|' read -r name wall rss <<<"$r"
  base="$qlines"; [[ "$name" == *"document"* ]] && base="$qdoc"
  ratio=$(awk -v a="$base" -v b="$wall" 'BEGIN{ if (b>0) printf "%.2f", a/b; else print "-" }')
  printf '%-34s %10s %12s %14s\n' "$name" "$wall" "$rss" "$ratio"
done
