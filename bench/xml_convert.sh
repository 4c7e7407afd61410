#!/usr/bin/env bash
# Benchmark: a generated XML file of records (1 M records, about 200 MB by
# default) -> CSV, side by side with Python's xml.etree.ElementTree.iterparse
# writing the same CSV and `xmllint --stream --noout` as a parse-only floor.
# Reports wall time, peak memory, and the peak memory of quorlane as a
# multiple of the file size (the document is read whole).
# Usage: bench/xml_convert.sh [records]   (RUNS=n runs per tool, best wall time kept)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
records="${1:-1000000}"
build="$here/build/bench"
work="$(mktemp -d /tmp/quorlane-xml-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target quorlane >/dev/null
exe="$build/app/quorlane"

/usr/bin/python3 "$here/bench/gen_xml.py" "$work/data.xml" "$records"
size_mib=$(awk -v b="$(stat -c %s "$work/data.xml")" 'BEGIN{printf "%.1f", b/1048576}')
echo "Input: $records records, $size_mib MiB"

cat >"$work/xml.qlx" <<QLX
[Convert]
ConvertType=FileToFile
SourceType=Xml
DestType=Csv
SourceFile=$work/data.xml
DataItem=<records>|<record>
Sublevel=1
DestFile=$work/q.csv
Encoding=UTF-8
DestDelimiter=,
DestQuotedBy="
DestHeader=-1
ErrorsToAllow=0
QLX

cat >"$work/iterparse.py" <<'PY'
import csv, sys
import xml.etree.ElementTree as ET
src, dst = sys.argv[1], sys.argv[2]
cols = ["id", "kind", "name", "amount", "date", "note"]
with open(dst, "w", newline="", encoding="utf-8") as out:
    w = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
    w.writerow(cols)
    root = None
    for event, el in ET.iterparse(src, events=("start", "end")):
        if event == "start":
            if root is None:
                root = el
            continue
        if el.tag == "record":
            w.writerow([el.get("id"), el.get("kind")] + [(el.findtext(c) or "").strip() for c in cols[2:]])
            el.clear()
            root.clear()
PY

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

measure "quorlane xml->csv" "$exe" session="$work/xml.qlx" logfile="$work/xml.log"
measure "python iterparse xml->csv" /usr/bin/python3 "$work/iterparse.py" "$work/data.xml" "$work/p.csv"
measure "xmllint --stream --noout" xmllint --stream --noout "$work/data.xml"

/usr/bin/python3 - "$work/q.csv" "$work/p.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as a, open(sys.argv[2], newline='', encoding='utf-8') as b:
    same = list(csv.reader(a)) == list(csv.reader(b))
print("quorlane's CSV equals the iterparse CSV as records:", same)
PY
grep -h "records" "$work/xml.log" | tail -n 2 || true

q=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="quorlane xml->csv"{print $2}')
printf '\n%-30s %10s %12s %14s\n' "tool" "wall s" "peak MiB" "quorlane/this"
for r in "${results[@]}"; do
  IFS='|' read -r name wall rss <<<"$r"
  ratio=$(awk -v a="$q" -v b="$wall" 'BEGIN{ if (b>0) printf "%.2f", a/b; else print "-" }')
  printf '%-30s %10s %12s %14s\n' "$name" "$wall" "$rss" "$ratio"
done
qrss=$(printf '%s\n' "${results[@]}" | awk -F'|' '$1=="quorlane xml->csv"{print $3}')
awk -v m="$qrss" -v s="$size_mib" 'BEGIN{ printf "quorlane peak memory / file size: %.2f\n", m/s }'
