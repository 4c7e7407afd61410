#!/usr/bin/env bash
# Benchmark: RDF -> CSV of a generated file (1 M statements by default) as
# N-Triples and as Turtle, in both data modes, side by side with rapper -c
# (parse and count). Reports wall time, peak memory and the ratio to rapper.
# Usage: bench/rdf_convert.sh [statements]   (RUNS=n runs per tool, best wall time kept)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count="${1:-1000000}"
build="$here/build/bench"
work="$(mktemp -d /tmp/quorlane-rdf-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
command -v rapper >/dev/null || { echo "rapper is missing (apt-get install raptor2-utils)"; exit 1; }

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target quorlane >/dev/null
exe="$build/app/quorlane"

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
for f in nt ttl; do
  session "$work/$f-spo.qlx" "$work/data.$f" "$work/$f-spo.csv" S-P-O
  session "$work/$f-rel.qlx" "$work/data.$f" "$work/$f-rel.csv" Relational
done

results=()
runs="${RUNS:-1}"
measure() {  # measure <name> <command...>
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

measure "rapper -c ntriples" rapper -q -c -i ntriples "$work/data.nt"
measure "rapper -c turtle" rapper -q -c -i turtle "$work/data.ttl"
for f in nt ttl; do
  measure "quorlane $f S-P-O" "$exe" session="$work/$f-spo.qlx" logfile="$work/$f-spo.log"
  measure "quorlane $f Relational" "$exe" session="$work/$f-rel.qlx" logfile="$work/$f-rel.log"
done
for f in nt ttl; do
  echo "$f S-P-O rows: $(($(wc -l <"$work/$f-spo.csv") - 1)); Relational rows: $(($(wc -l <"$work/$f-rel.csv") - 1))"
done

rnt=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="rapper -c ntriples"{print $2}')
rttl=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="rapper -c turtle"{print $2}')
printf '\n%-28s %10s %12s %16s\n' "tool" "wall s" "peak MiB" "this/rapper"
for r in "${results[@]}"; do
  IFS='|' read -r name wall rss <<<"$r"
  base="$rnt"; [[ "$name" == *"ttl"* || "$name" == *"turtle"* ]] && base="$rttl"
  ratio=$(awk -v a="$base" -v b="$wall" 'BEGIN{ if (a>0) printf "%.2f", b/a; else print "-" }')
  printf '%-28s %10s %12s %16s\n' "$name" "$wall" "$rss" "$ratio"
done
