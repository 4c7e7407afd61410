#!/usr/bin/env bash
# Benchmark: a generated XML file of records (1 M records, about 200 MB by
# default) -> CSV, side by side with a Python lxml.etree.iterparse script and
# Python's xml.etree.ElementTree.iterparse writing the same CSV, and
# `xmllint --stream --noout` as a parse-only floor, and quorlane with the whole
# document loaded instead of records read as a stream; all pinned to the cores
# CORES (default 6,7) and run in turns. Reports wall time, peak memory, and
# the peak memory of quorlane as a multiple of the file size.
# Usage: bench/xml_convert.sh [records]   (RUNS=n rounds, default 3, best wall time kept;
#        QUORLANE_EXE=path skips the Release build; WHOLE_DOCUMENT=0 leaves out the whole-document run;
#        QUORLANE_BASE=path adds a row "quorlane-base" of another build and checks its output is byte-identical)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
records="${1:-1000000}"
build="$here/build/bench"
bench_workdir xml-bench

bench_quorlane "$build"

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
sed "s|^DestFile=.*|DestFile=$work/w.csv|" "$work/xml.qlx" >"$work/whole.qlx"
base="${QUORLANE_BASE:-}"
[ -z "$base" ] || sed "s|^DestFile=.*|DestFile=$work/b.csv|" "$work/xml.qlx" >"$work/base.qlx"

cat >"$work/iterparse.py" <<'PY'
import csv, sys
if sys.argv[3] == "lxml":
    from lxml import etree as ET
else:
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

bench_add "xml->csv quorlane" "$exe" session="$work/xml.qlx" logfile="$work/xml.log"
[ -z "$base" ] || bench_add "xml->csv quorlane-base" "$base" session="$work/base.qlx" logfile="$work/base.log"
# The same conversion with the whole document loaded (records not streamed).
[ "${WHOLE_DOCUMENT:-1}" = 0 ] || bench_add "xml->csv quorlane-whole-document" env QUORLANE_XML_STREAM_MIN_BYTES=off "$exe" session="$work/whole.qlx" \
  logfile="$work/xml-whole.log"
bench_add "xml->csv lxml-iterparse" /usr/bin/python3 "$work/iterparse.py" "$work/data.xml" "$work/l.csv" lxml
bench_add "xml->csv etree-iterparse" /usr/bin/python3 "$work/iterparse.py" "$work/data.xml" "$work/p.csv" etree
bench_add "xml->csv xmllint-stream-noout" xmllint --stream --noout "$work/data.xml"
bench_alternate

/usr/bin/python3 - "$work/q.csv" "$work/p.csv" "$work/l.csv" <<'PY'
import csv, sys
def rows(path, enc):
    with open(path, newline='', encoding=enc) as f:
        return list(csv.reader(f))
q = rows(sys.argv[1], 'utf-8-sig')
print("quorlane's CSV equals the iterparse CSV as records: etree", q == rows(sys.argv[2], 'utf-8'),
      "lxml", q == rows(sys.argv[3], 'utf-8'))
PY
grep -h "records" "$work/xml.log" | tail -n 2 || true
if [ "${WHOLE_DOCUMENT:-1}" != 0 ]; then
  cmp -s "$work/q.csv" "$work/w.csv" && echo "whole-document output: byte-identical" || echo "whole-document output: DIFFERS"
fi
if [ -n "$base" ]; then
  cmp -s "$work/q.csv" "$work/b.csv" && echo "quorlane-base output: byte-identical" || echo "quorlane-base output: DIFFERS"
fi

bench_base() { echo "${1%% *} quorlane"; }
bench_table "quorlane/this" base/this
qrss=$(bench_result "xml->csv quorlane" 3)
awk -v m="$qrss" -v s="$size_mib" 'BEGIN{ printf "quorlane peak memory / file size: %.2f\n", m/s }'
