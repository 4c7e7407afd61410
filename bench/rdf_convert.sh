#!/usr/bin/env bash
# Benchmark: RDF -> CSV of a generated file (1 M statements by default) as
# N-Triples and as Turtle, in both data modes, side by side with rapper
# writing N-Triples and rapper -c (the load alone: parse and count); all
# pinned to the cores CORES (default 6,7) and run in turns. Reports wall time,
# peak memory and the ratio to rapper's conversion.
# Usage: bench/rdf_convert.sh [statements]   (RUNS=n rounds, default 3, best wall time kept;
#        QUORLANE_EXE=path skips the Release build; QUORLANE_BASE=path adds rows
#        "quorlane-base" of another build and checks its output is byte-identical;
#        RELATIONAL=0 leaves out the Relational mode)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
count="${1:-1000000}"
build="$here/build/bench"
bench_workdir rdf-bench
command -v rapper >/dev/null || { echo "rapper is missing (apt-get install raptor2-utils)"; exit 1; }

bench_quorlane "$build"

/usr/bin/python3 "$here/bench/gen_rdf.py" "$work/data.nt" "$work/data.ttl" "$count"
echo "Input: $count statements; N-Triples $(du -h "$work/data.nt" | cut -f1), Turtle $(du -h "$work/data.ttl" | cut -f1)"

session() {  # session <file> <source> <dest> <mode>
  cat >"$1" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Rdf
DestType=Csv
SourceFile=$2
RdfDataMode=$4
RdfClassType=
DestFile=$3
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestHeader=-1
ErrorsToAllow=0
QLX
}
base="${QUORLANE_BASE:-}"
for f in nt ttl; do
  session "$work/$f-spo.qlx" "$work/data.$f" "$work/$f-spo.csv" S-P-O
  session "$work/$f-rel.qlx" "$work/data.$f" "$work/$f-rel.csv" Relational
  [ -z "$base" ] || session "$work/b-$f-spo.qlx" "$work/data.$f" "$work/b-$f-spo.csv" S-P-O
  [ -z "$base" ] || session "$work/b-$f-rel.qlx" "$work/data.$f" "$work/b-$f-rel.csv" Relational
done

bench_runs=3

for f in nt ttl; do
  syntax=$([ "$f" = nt ] && echo ntriples || echo turtle)
  bench_add "$f->csv quorlane" "$exe" session="$work/$f-spo.qlx" logfile="$work/$f-spo.log"
  [ -z "$base" ] || bench_add "$f->csv quorlane-base" "$base" session="$work/b-$f-spo.qlx" logfile="$work/b-$f-spo.log"
  bench_add "$f->csv rapper->ntriples" sh -c "exec rapper -q -i $syntax -o ntriples '$work/data.$f' >'$work/$f-rapper.nt'"
  bench_add "$f->csv rapper-count(load)" rapper -q -c -i "$syntax" "$work/data.$f"
  if [ "${RELATIONAL:-1}" != 0 ]; then
    bench_add "$f(relational)->csv quorlane" "$exe" session="$work/$f-rel.qlx" logfile="$work/$f-rel.log"
    [ -z "$base" ] ||
      bench_add "$f(relational)->csv quorlane-base" "$base" session="$work/b-$f-rel.qlx" logfile="$work/b-$f-rel.log"
  fi
  bench_alternate
done
modes="spo"
[ "${RELATIONAL:-1}" = 0 ] || modes="spo rel"
for f in nt ttl; do
  echo "$f S-P-O rows: $(($(wc -l <"$work/$f-spo.csv") - 1))"
  [ "${RELATIONAL:-1}" = 0 ] || echo "$f Relational rows: $(($(wc -l <"$work/$f-rel.csv") - 1))"
done

if [ -n "$base" ]; then
  for out in $(for f in nt ttl; do for m in $modes; do echo "$f-$m"; done; done); do
    cmp -s "$work/$out.csv" "$work/b-$out.csv" && echo "quorlane-base $out output: byte-identical" ||
      echo "quorlane-base $out output: DIFFERS"
  done
fi

bench_base() { [[ "$1" == nt* ]] && echo "nt->csv rapper->ntriples" || echo "ttl->csv rapper->ntriples"; }
bench_table "this/rapper" this/base
