#!/usr/bin/env bash
# The figures of the sources read as they go, side by side in one run: each
# pair runs in turns (A B A B ...) under /usr/bin/time, pinned to the cores CORES,
# and the median of each figure and of each pair's ratio is printed:
#   - a JSON document (an array of records) -> CSV against DuckDB read_json at
#     one thread, and quorlane's peak memory, at each size of SIZES;
#   - N-Triples in S-P-O mode -> CSV against rapper -i ntriples -o ntriples,
#     and quorlane's peak memory, at each size of SIZES;
#   - JSON Lines -> CSV against DuckDB at one thread (the first size);
#   - CSV -> TSV of 1 M x 10 with ErrorsToAllow=50 against ErrorsToAllow=0;
#   - the bytes each source format reads (rchar of the run, gathered by the
#     shell that waited for it) against the file's size.
# With QUORLANE_BASE=<binary> the outputs of both builds are compared byte for byte.
# Usage: bench/stream_aims.sh   (SIZES="1000000 5000000"; RUNS=5; CORES=6,7;
#        QUORLANE_EXE=path skips the Release build; DUCKDB_DIR keeps the npm DuckDB)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
sizes="${SIZES:-1000000 5000000}"
runs="${RUNS:-5}"
cores="${CORES:-6,7}"
base="${QUORLANE_BASE:-}"
bench_workdir stream-aims
bench_quorlane "$here/build/rel"
command -v rapper >/dev/null || { echo "rapper is missing (apt-get install raptor2-utils)" >&2; exit 1; }
duckdir="${DUCKDB_DIR:-$work/duck}"
duck=""
if bench_duckdb "$duckdir"; then
  cat >"$duckdir/json1.mjs" <<'JS'
import { DuckDBInstance } from '@duckdb/node-api';
const [src, dst, format] = process.argv.slice(2);
const db = await DuckDBInstance.create(':memory:', { threads: '1' });
const con = await db.connect();
await con.run(`COPY (SELECT * FROM read_json('${src}', format='${format}')) TO '${dst}' (HEADER)`);
JS
  duck="$duckdir/json1.mjs"
else
  echo "note: @duckdb/node-api did not install; DuckDB left out"
fi

# pair <title> <timeout> <A command string> <B command string>: the medians of
# A's wall time and peak, B's, and A/B.
pair() {
  echo "== $1"
  bench_pair "$runs" "$cores" "$2" "$3" "$4"
}

# same <a> <b>: whether two outputs are byte-identical.
same() { cmp -s "$1" "$2" && echo "  output byte-identical to the base build" || echo "  output DIFFERS from the base build"; }

first="${sizes%% *}"
for n in $sizes; do
  /usr/bin/python3 "$here/bench/gen_json.py" "$work/doc.json" "$n" document
  bench_csv_session "$work/doc.qlx" Json "$work/doc.json" '' "$work/q_doc.csv"
  [ -z "$duck" ] || pair "JSON document, $n records ($(du -h "$work/doc.json" | cut -f1)): quorlane / DuckDB 1 thread" 3600 \
    "$exe session=$work/doc.qlx logfile=$work/doc.log" "node $duck $work/doc.json $work/d_doc.csv array"
  if [ -n "$base" ]; then
    bench_csv_session "$work/base_doc.qlx" Json "$work/doc.json" '' "$work/b_doc.csv"
    pair "JSON document, $n records: quorlane / the base build" 3600 \
      "$exe session=$work/doc.qlx logfile=$work/doc.log" "$base session=$work/base_doc.qlx logfile=$work/base_doc.log"
    same "$work/q_doc.csv" "$work/b_doc.csv"
  fi
  if [ "$n" = "$first" ]; then
    mv "$work/doc.json" "$work/doc_first.json"
  else
    rm -f "$work/doc.json" "$work"/*doc.csv*
  fi

  /usr/bin/python3 "$here/bench/gen_rdf.py" "$work/data.nt" "$work/data.ttl" "$n"
  cat >"$work/nt.qlx" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Rdf
DestType=Csv
SourceFile=$work/data.nt
RdfDataMode=S-P-O
DestFile=$work/q_nt.csv
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestHeader=-1
ErrorsToAllow=0
QLX
  pair "N-Triples S-P-O, $n statements ($(du -h "$work/data.nt" | cut -f1)): quorlane / rapper -> N-Triples" 3600 \
    "$exe session=$work/nt.qlx logfile=$work/nt.log" "sh -c 'exec rapper -q -i ntriples -o ntriples $work/data.nt >$work/r.nt'"
  if [ -n "$base" ]; then
    sed "s#q_nt.csv#b_nt.csv#" "$work/nt.qlx" >"$work/base_nt.qlx"
    pair "N-Triples S-P-O, $n statements: quorlane / the base build" 3600 \
      "$exe session=$work/nt.qlx logfile=$work/nt.log" "$base session=$work/base_nt.qlx logfile=$work/base_nt.log"
    same "$work/q_nt.csv" "$work/b_nt.csv"
  fi
  [ "$n" = "$first" ] && mv "$work/data.nt" "$work/nt_first.nt"
  rm -f "$work/data.nt" "$work/data.ttl" "$work"/*nt.csv* "$work/r.nt"
done

/usr/bin/python3 "$here/bench/gen_json.py" "$work/lines.jsonl" "$first" lines
bench_csv_session "$work/lines.qlx" Json "$work/lines.jsonl" '' "$work/q_lines.csv"
[ -z "$duck" ] || pair "JSON Lines, $first records: quorlane / DuckDB 1 thread" 3600 \
  "$exe session=$work/lines.qlx logfile=$work/lines.log" "node $duck $work/lines.jsonl $work/d_lines.csv newline_delimited"

/usr/bin/python3 "$here/bench/gen_csv.py" "$work/rows.csv" 1000000
for limit in 0 50; do
  cat >"$work/csv$limit.qlx" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Csv
DestType=Tsv
SourceFile=$work/rows.csv
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
DestFile=$work/q_csv$limit.tsv
Encoding=UTF-8
DestDelimiter=TAB
DestQuotedBy="
DestHeader=-1
ErrorsToAllow=$limit
QLX
done
pair "CSV -> TSV, 1 M x 10: ErrorsToAllow=50 / ErrorsToAllow=0" 600 \
  "$exe session=$work/csv50.qlx logfile=$work/csv50.log" "$exe session=$work/csv0.qlx logfile=$work/csv0.log"
cmp -s "$work/q_csv0.tsv" "$work/q_csv50.tsv" && echo "  the same output" || echo "  the outputs DIFFER"

# Bytes read: the run's rchar (gathered by the shell that reaped it) less a run on a tiny file.
bytes_read() { sh -c '"$0" "$@" >/dev/null 2>&1; grep rchar /proc/$$/io' "$exe" "session=$1" "logfile=$work/io.log" | awk '{print $2}'; }
echo "== bytes read / file size"
head -c 2000 "$work/rows.csv" | head -n 5 >"$work/tiny.csv"
sed "s#$work/rows.csv#$work/tiny.csv#" "$work/csv0.qlx" >"$work/tiny.qlx"
floor=$(bytes_read "$work/tiny.qlx")
sed -i "s#$work/data.nt#$work/nt_first.nt#" "$work/nt.qlx"
sed -i "s#$work/doc.json#$work/doc_first.json#" "$work/doc.qlx"
for s in csv0 doc lines nt; do
  src=$(awk -F= '/^SourceFile=/{print $2}' "$work/$s.qlx")
  read_bytes=$(bytes_read "$work/$s.qlx")
  awk -v s="$s" -v r="$read_bytes" -v f="$floor" -v z="$(stat -c %s "$src")" \
    'BEGIN{printf "  %-6s %12d bytes read for %12d: %.3f\n", s, r - f, z, (r - f) / z}'
done
