#!/usr/bin/env bash
# Benchmark: peak memory and time of converting one long value (about 50 MB)
# to CSV: a JSON string without and with escapes, and an XML attribute and
# element text. The aim is a peak of at most 3x the input.
# Usage: bench/long_value_memory.sh   (MB=n value size, default 50; RUNS=n, default 3;
#        CORES=a,b pins the runs, default 6,7; QUORLANE_EXE=path skips the Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_workdir long-value
bench_quorlane "$here/build/bench"
size=$((${MB:-50} * 1000000))

/usr/bin/python3 - "$work" "$size" <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2])
unit = "Long text, caf\u00e9 and na\u00efve, repeated; "
plain = (unit * (size // len(unit.encode()) + 1))[: size // 2 * 2]
plain = plain.encode()[:size].decode(errors="ignore")
escaped = ("tab\\there \\u00e9 \\\\ slash " * (size // 26 + 1))[:size]
escaped = escaped[: escaped.rfind(" ")]
quoted = ('a \\"quoted\\" word\\nnext line ' * (size // 29 + 1))[:size]
quoted = quoted[: quoted.rfind(" ")]
with open(f"{work}/plain.json", "w", encoding="utf-8") as f:
    f.write('[{"id": 1, "text": "%s"}]\n' % plain)
with open(f"{work}/escaped.json", "w", encoding="utf-8") as f:
    f.write('[{"id": 1, "text": "%s"}]\n' % escaped)
with open(f"{work}/quoted.json", "w", encoding="utf-8") as f:
    f.write('[{"id": 1, "text": "%s"}]\n' % quoted)
with open(f"{work}/attr.xml", "w", encoding="utf-8") as f:
    f.write('<records><record id="1" text="%s"/></records>\n' % plain)
with open(f"{work}/elem.xml", "w", encoding="utf-8") as f:
    f.write('<records><record><id>1</id><text>%s</text></record></records>\n' % plain)
PY

session() {  # session <name> <source type> <data item> [sublevel]
  bench_csv_session "$work/$1.qlx" "$2" "$work/$1.${2,,}" "$3" "$work/$1.csv" "${4:-}"
}
session plain Json '[]'
session escaped Json '[]'
session quoted Json '[]'
session attr Xml '<records>|<record>' 1
session elem Xml '<records>|<record>' 1

cores="${CORES:-6,7}"
printf '%-14s %9s %10s %8s %7s\n' job "input MB" "peak MiB" ratio "best s"
for job in plain escaped quoted attr elem; do
  case $job in attr | elem) src="$work/$job.xml" ;; *) src="$work/$job.json" ;; esac
  in_kib=$(($(stat -c %s "$src") / 1024))
  best="" peak=0
  for _ in $(seq "${RUNS:-3}"); do
    bench_once taskset -c "$cores" "$exe" session="$work/$job.qlx" logfile="$work/$job.log" >/dev/null ||
      { echo "$job failed:"; cat "$work/err.txt" "$work/$job.log"; exit 1; }
    [ "$bench_peak_kib" -gt "$peak" ] && peak=$bench_peak_kib
    best=$(awk -v a="$best" -v b="$bench_wall" 'BEGIN{print (a == "" || b < a) ? b : a}')
  done
  [ -s "$work/$job.csv" ] || { echo "$job wrote nothing"; exit 1; }
  awk -v j="$job" -v i="$in_kib" -v p="$peak" -v b="$best" \
    'BEGIN{printf "%-14s %9.1f %10.0f %8.2f %7.2f\n", j, i/1024, p/1024, p/i, b}'
  [ -z "${KEEP:-}" ] || cp "$work/$job.csv" "$KEEP/$job.csv"
done
