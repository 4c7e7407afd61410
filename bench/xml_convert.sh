#!/usr/bin/env bash
# Benchmark: a generated XML file of records (1 M records, about 200 MB by
# default) -> CSV, side by side with Python's xml.etree.ElementTree.iterparse
# writing the same CSV and `xmllint --stream --noout` as a parse-only floor.
# Reports wall time, peak memory, and the peak memory of quorlane as a
# multiple of the file size (the document is read whole).
# Usage: bench/xml_convert.sh [records]   (RUNS=n runs per tool, best wall time kept)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
records="${1:-1000000}"
build="$here/build/bench"
bench_workdir xml-bench

bench_build "$build" quorlane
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

bench_runs=3

bench_measure "quorlane xml->csv" "$exe" session="$work/xml.qlx" logfile="$work/xml.log"
bench_measure "python iterparse xml->csv" /usr/bin/python3 "$work/iterparse.py" "$work/data.xml" "$work/p.csv"
bench_measure "xmllint --stream --noout" xmllint --stream --noout "$work/data.xml"

/usr/bin/python3 - "$work/q.csv" "$work/p.csv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as a, open(sys.argv[2], newline='', encoding='utf-8') as b:
    same = list(csv.reader(a)) == list(csv.reader(b))
print("quorlane's CSV equals the iterparse CSV as records:", same)
PY
grep -h "records" "$work/xml.log" | tail -n 2 || true

bench_table "quorlane/this" base/this
qrss=$(bench_result "quorlane xml->csv" 3)
awk -v m="$qrss" -v s="$size_mib" 'BEGIN{ printf "quorlane peak memory / file size: %.2f\n", m/s }'
