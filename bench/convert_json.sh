#!/usr/bin/env bash
# Benchmark: JSON Lines -> CSV and a JSON document (one array of records) ->
# CSV, records of MEMBERS members (default 4, at most 10), side by side with
# jq -r @csv, DuckDB read_json (on each of DUCK_THREADS threads, default "1 2")
# and Miller, all pinned to the cores CORES (default 6,7) and run in turns.
# Reports wall time, peak memory and the ratios of quorlane's time to each; a
# second JSON Lines file of a tenth of the size shows whether memory stays flat.
# Usage: bench/convert_json.sh [records]   (default 1000000, about 60 MB; RUNS=n rounds, default 3, best kept;
#        QUORLANE_EXE=path skips the Release build; DUCKDB_DIR keeps the npm DuckDB between runs;
#        QUORLANE_BASE=path adds rows "quorlane-base" of another build and checks its output is byte-identical;
#        PEERS="duckdb mlr" the peers beside jq, default both)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rows="${1:-1000000}"
build="$here/build/bench"
bench_workdir json-bench

command -v jq >/dev/null || { echo "jq is missing: apt-get install jq" >&2; exit 1; }
bench_quorlane "$build"

members="${MEMBERS:-4}"
/usr/bin/python3 "$here/bench/gen_json.py" "$work/data.jsonl" "$rows" lines "$members"
/usr/bin/python3 "$here/bench/gen_json.py" "$work/small.jsonl" "$((rows / 10))" lines "$members"
/usr/bin/python3 "$here/bench/gen_json.py" "$work/data.json" "$rows" document "$members"
echo "Input: $rows records of $members members; JSON Lines $(du -h "$work/data.jsonl" | cut -f1), document $(du -h "$work/data.json" | cut -f1)"

session() {  # session <file> <source> <dest>
  bench_csv_session "$1" Json "$2" '[]' "$3"
}
session "$work/lines.qlx" "$work/data.jsonl" "$work/q_lines.csv"
session "$work/small.qlx" "$work/small.jsonl" "$work/q_small.csv"
session "$work/doc.qlx" "$work/data.json" "$work/q_doc.csv"
base="${QUORLANE_BASE:-}"
if [ -n "$base" ]; then
  session "$work/base_lines.qlx" "$work/data.jsonl" "$work/b_lines.csv"
  session "$work/base_doc.qlx" "$work/data.json" "$work/b_doc.csv"
fi
peers=" ${PEERS:-duckdb mlr} "
if [[ "$peers" == *" mlr "* ]] && ! command -v mlr >/dev/null; then
  echo "note: Miller (mlr) is missing (apt-get install miller); left out" >&2
  peers="${peers/ mlr / }"
fi

duck=""
duckdir="${DUCKDB_DIR:-$work/duck}"
if bench_duckdb "$duckdir"; then
  cat >"$duckdir/json.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, dst, format, threads] = process.argv.slice(2);
const db = await DuckDBInstance.create(':memory:', { threads });
const con = await db.connect();
await con.run(`COPY (SELECT * FROM read_json('${src}', format='${format}')) TO '${dst}' (HEADER)`);
JS
  duck="$duckdir/json.mjs"
else
  echo "note: @duckdb/node-api did not install; DuckDB skipped"
fi

bench_runs=3
threads="${DUCK_THREADS:-1 2}"
jq_lines='input | (keys_unsorted | @csv), ([.[]] | @csv), (inputs | [.[]] | @csv)'
jq_doc='(.[0] | keys_unsorted | @csv), (.[] | [.[]] | @csv)'

bench_add "jsonl->csv quorlane" "$exe" session="$work/lines.qlx" logfile="$work/lines.log"
[ -z "$base" ] || bench_add "jsonl->csv quorlane-base" "$base" session="$work/base_lines.qlx" logfile="$work/base_lines.log"
bench_add "jsonl->csv jq" sh -c "exec jq -rn '$jq_lines' '$work/data.jsonl' >'$work/j_lines.csv'"
if [ -n "$duck" ] && [[ "$peers" == *" duckdb "* ]]; then
  for t in $threads; do
    bench_add "jsonl->csv duckdb-${t}t" node "$duck" "$work/data.jsonl" "$work/d_lines.csv" newline_delimited "$t"
  done
fi
[[ "$peers" != *" mlr "* ]] || bench_add "jsonl->csv mlr" sh -c "exec mlr --ijsonl --ocsv cat '$work/data.jsonl' >'$work/m_lines.csv'"
bench_add "jsonl(1/10)->csv quorlane" "$exe" session="$work/small.qlx" logfile="$work/small.log"
bench_alternate
bench_add "json->csv quorlane" "$exe" session="$work/doc.qlx" logfile="$work/doc.log"
[ -z "$base" ] || bench_add "json->csv quorlane-base" "$base" session="$work/base_doc.qlx" logfile="$work/base_doc.log"
bench_add "json->csv jq" sh -c "exec jq -r '$jq_doc' '$work/data.json' >'$work/j_doc.csv'"
if [ -n "$duck" ] && [[ "$peers" == *" duckdb "* ]]; then
  for t in $threads; do
    bench_add "json->csv duckdb-${t}t" node "$duck" "$work/data.json" "$work/d_doc.csv" array "$t"
  done
fi
[[ "$peers" != *" mlr "* ]] || bench_add "json->csv mlr" sh -c "exec mlr --ijson --ocsv cat '$work/data.json' >'$work/m_doc.csv'"
bench_alternate

/usr/bin/python3 - "$work/q_lines.csv" "$work/q_doc.csv" "$work/data.jsonl" "$work/j_lines.csv" <<'PY'
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as a, open(sys.argv[2], newline='', encoding='utf-8-sig') as b:
    lines, doc = list(csv.reader(a)), list(csv.reader(b))
with open(sys.argv[3], encoding='utf-8') as f:
    n = sum(1 for _ in f)
with open(sys.argv[4], newline='', encoding='utf-8') as f:
    jq_rows = sum(1 for _ in csv.reader(f)) - 1
print("records written: jsonl", len(lines) - 1, "document", len(doc) - 1, "jq", jq_rows, "of", n,
      "; same records:", lines == doc)
PY

if [ -n "$base" ]; then
  cmp -s "$work/q_lines.csv" "$work/b_lines.csv" && cmp -s "$work/q_doc.csv" "$work/b_doc.csv" &&
    echo "quorlane-base output: byte-identical" || echo "quorlane-base output: DIFFERS"
fi

bench_base() { echo "${1%% *} quorlane"; }
bench_table "quorlane/this" base/this
