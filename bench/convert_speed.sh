#!/usr/bin/env bash
# Benchmark of CSV -> TSV conversion on five files (1 M x 10 columns, 1 M
# quote-heavy rows, 1,000 columns x 20 k rows, 1 column x 10 M rows, 5 M x 10
# columns) in one hyperfine run per file: quorlane (records split on every
# core, and all on one thread), DuckDB at one and at all threads, Miller, Python's
# csv module and cat as the floor. Prints the mean
# times, the ratios to quorlane and each tool's peak memory (/usr/bin/time).
# Not a test.
#
#   bench/convert_speed.sh [data folder] [scale]
#       data folder: where the files are made and kept (default /tmp/quorlane-convert-bench)
#       scale: multiplies the row counts (default 1; 0.1 for a quick look)
# Needs hyperfine, miller, python3, node + npm (DuckDB comes from npm's
# @duckdb/node-api; without it DuckDB is skipped). QUORLANE=path uses that
# binary instead of building build/rel. PEERS="duckdb miller python cat" (the
# default) names the other tools to run; RUNS=n the runs of each (default 5);
# DUCKDB_DIR keeps the npm DuckDB elsewhere than the data folder.
# Pin a comparison to some cores with taskset -c; DuckDB's "all threads" are
# then those cores. CORES=a,b instead runs quorlane (records read ahead and one
# thread) and DuckDB (one thread and one per core of CORES) pinned to those
# cores, in turns, RUNS rounds (default 3), and prints the best time and the
# largest peak of each, as the other bench scripts do.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
data="${1:-/tmp/quorlane-convert-bench}"
scale="${2:-1}"
runs="${RUNS:-$([ -n "${CORES:-}" ] && echo 3 || echo 5)}"
mkdir -p "$data"
bench_workdir speed

exe="${QUORLANE:-}"
if [ -z "$exe" ]; then
  JOBS="${JOBS:-3}" bench_build "$here/build/rel" quorlane -DCMAKE_BUILD_TYPE=RelWithDebInfo
  exe="$here/build/rel/app/quorlane"
fi
/usr/bin/python3 "$here/bench/gen_convert_files.py" "$data" "$scale"

peers=" ${PEERS:-duckdb miller python cat} "
duck=""
duckdir="${DUCKDB_DIR:-$data/duck}"
if [[ "$peers" != *" duckdb "* ]]; then
  :
elif bench_duckdb "$duckdir"; then
  cat >"$duckdir/copy.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, dst, threads] = process.argv.slice(2);
const db = await DuckDBInstance.create(':memory:', { threads });
const con = await db.connect();
await con.run(`COPY (SELECT * FROM read_csv('${src}', header=true, all_varchar=true, quote='"', escape='"'))
               TO '${dst}' (HEADER, DELIMITER '\t', QUOTE '')`);
JS
  duck="node $duckdir/copy.mjs"
else
  echo "note: @duckdb/node-api did not install from npm; DuckDB skipped"
fi

cat >"$work/pycsv.py" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as i, open(sys.argv[2], 'w', newline='', encoding='utf-8') as o:
    w = csv.writer(o, delimiter='\t', quoting=csv.QUOTE_NONE, escapechar='\\', lineterminator='\r\n')
    w.writerows(csv.reader(i))
PY

session() {  # session <qlx> <source> <dest>
  cat >"$1" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Csv
DestType=Tsv
SourceFile=$2
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=0
DestFile=$3
Encoding=UTF-8
DestDelimiter=TAB
DestQuotedBy=None
DestReplaceCRLF=-1
DestHeader=-1
ErrorsToAllow=0
QLX
}

if [ -n "${CORES:-}" ]; then
  cores=$(taskset -c "$CORES" nproc)
  for f in rows1m quoted1m wide1000 narrow10m rows5m; do
    src="$data/$f.csv"
    session "$work/$f.qlx" "$src" "$work/$f.q.tsv"
    bench_add "$f->tsv quorlane" "$exe" session="$work/$f.qlx" logfile="$work/$f.log"
    bench_add "$f->tsv quorlane-one-thread" env QUORLANE_TEXT_READ_AHEAD=999999999999 "$exe" session="$work/$f.qlx" \
      logfile="$work/$f.1.log"
    if [ -n "$duck" ]; then
      bench_add "$f->tsv duckdb-1-thread" node "$duckdir/copy.mjs" "$src" "$work/$f.d1.tsv" 1
      bench_add "$f->tsv duckdb-$cores-threads" node "$duckdir/copy.mjs" "$src" "$work/$f.dn.tsv" "$cores"
    fi
    RUNS="$runs" bench_alternate
    rm -f "$work/$f".*.tsv
  done
  bench_base() { echo "${1%% *} quorlane"; }
  bench_table "quorlane/this" base/this
  exit 0
fi

printf '%-14s %-22s %10s %10s %9s\n' file tool "mean s" "quorlane/x" "peak MiB"
for f in rows1m quoted1m wide1000 narrow10m rows5m; do
  src="$data/$f.csv"
  session "$work/$f.qlx" "$src" "$work/$f.q.tsv"
  names=(quorlane "quorlane sequential")
  cmds=("$exe session=$work/$f.qlx logfile=$work/$f.log"
        "env QUORLANE_TEXT_READ_AHEAD=999999999999 $exe session=$work/$f.qlx logfile=$work/$f.1.log")
  if [ -n "$duck" ]; then
    names+=("duckdb 1 thread" "duckdb $(nproc) threads")
    cmds+=("$duck $src $work/$f.d1.tsv 1" "$duck $src $work/$f.dn.tsv $(nproc)")
  fi
  if [[ "$peers" == *" miller "* ]]; then
    names+=(miller)
    cmds+=("mlr --icsv --otsv cat $src")
  fi
  if [[ "$peers" == *" python "* ]]; then
    names+=("python csv")
    cmds+=("/usr/bin/python3 $work/pycsv.py $src $work/$f.py.tsv")
  fi
  if [[ "$peers" == *" cat "* ]]; then
    names+=(cat)
    cmds+=("cat $src")
  fi
  args=()
  for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
  bench_hyperfine "$work/$f.json" "$runs" "${args[@]}"
  for i in "${!cmds[@]}"; do
    mem=$(bench_peak ${cmds[$i]})
    /usr/bin/python3 - "$work/$f.json" "$i" "$f" "${names[$i]}" "$mem" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
i = int(sys.argv[2])
q, x = r[0]["mean"], r[i]["mean"]
print(f"{sys.argv[3]:<14} {sys.argv[4]:<22} {x:10.3f} {q / x:10.2f} {sys.argv[5]:>9}")
PY
  done
done
