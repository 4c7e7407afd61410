#!/usr/bin/env bash
# Benchmark: peak memory and time of converting one long value (about 50 MB)
# to CSV: a JSON string without and with escapes, and an XML attribute and
# element text. The aim is a peak of at most 3x the input.
# Usage: bench/long_value_memory.sh   (MB=n value size, default 50; RUNS=n, default 3;
#        CORES=a,b pins the runs, default 6,7; QUORLANE_EXE=path skips the Release build;
#        QUORLANE_BASE=path runs another build in turns and checks its output is byte-identical)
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
base="${QUORLANE_BASE:-}"
# run <exe> <job> <csv>: one run; sets bench_wall and bench_peak_kib.
run() {
  bench_once taskset -c "$cores" "$1" session="$work/$2.qlx" logfile="$work/$2.log" >/dev/null ||
    { echo "$2 failed:"; cat "$work/err.txt" "$work/$2.log"; exit 1; }
  mv "$work/$2.csv" "$3"
}
if [ -n "$base" ]; then
  printf '%-10s %9s %10s %8s %7s %10s %8s %7s %5s\n' job "input MB" "peak MiB" ratio "best s" \
    "base MiB" "base" "base s" aim
else
  printf '%-10s %9s %10s %8s %7s %5s\n' job "input MB" "peak MiB" ratio "best s" aim
fi
for job in plain escaped quoted attr elem; do
  case $job in attr | elem) src="$work/$job.xml" ;; *) src="$work/$job.json" ;; esac
  in_kib=$(($(stat -c %s "$src") / 1024))
  best="" peak=0 base_best="" base_peak=0
  # With a base build the two run in turns, on the same cores.
  for _ in $(seq "${RUNS:-3}"); do
    run "$exe" "$job" "$work/$job.out.csv"
    [ "$bench_peak_kib" -gt "$peak" ] && peak=$bench_peak_kib
    best=$(awk -v a="$best" -v b="$bench_wall" 'BEGIN{print (a == "" || b < a) ? b : a}')
    [ -n "$base" ] || continue
    run "$base" "$job" "$work/$job.base.csv"
    [ "$bench_peak_kib" -gt "$base_peak" ] && base_peak=$bench_peak_kib
    base_best=$(awk -v a="$base_best" -v b="$bench_wall" 'BEGIN{print (a == "" || b < a) ? b : a}')
  done
  [ -s "$work/$job.out.csv" ] || { echo "$job wrote nothing"; exit 1; }
  if [ -n "$base" ]; then
    cmp -s "$work/$job.out.csv" "$work/$job.base.csv" || { echo "$job: output differs from the base build's"; exit 1; }
  fi
  # The aim: a peak of at most 3x the input.
  aim=$(awk -v i="$in_kib" -v p="$peak" 'BEGIN{print (p <= 3 * i) ? "met" : "over"}')
  if [ -n "$base" ]; then
    awk -v j="$job" -v i="$in_kib" -v p="$peak" -v b="$best" -v bp="$base_peak" -v bb="$base_best" -v a="$aim" \
      'BEGIN{printf "%-10s %9.1f %10.0f %8.2f %7.2f %10.0f %8.2f %7.2f %5s\n", j, i/1024, p/1024, p/i, b, bp/1024, bp/i, bb, a}'
  else
    awk -v j="$job" -v i="$in_kib" -v p="$peak" -v b="$best" -v a="$aim" \
      'BEGIN{printf "%-10s %9.1f %10.0f %8.2f %7.2f %5s\n", j, i/1024, p/1024, p/i, b, a}'
  fi
  [ -z "${KEEP:-}" ] || cp "$work/$job.out.csv" "$KEEP/$job.csv"
done
