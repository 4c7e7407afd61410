#!/usr/bin/env bash
# Benchmark: peak memory and time of parsing one JSON document of about 50 MB
# (records whose names and texts repeat) into a value tree, for the
# working tree and, when given, for another revision built the same way.
# Usage: bench/json_value_memory.sh [revision]   (e.g. main; RECORDS=n, default 150000)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/json-value-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
records="${RECORDS:-150000}"

build() {  # build <source root> <binary>
  local root="$1"
  g++ -std=c++20 -O2 -DNDEBUG -fPIC -I"$root" $(pkg-config --cflags Qt6Core) \
    "$root"/common/src/base/*.cpp "$root"/common/src/json/*.cpp "$here/bench/json_value_bench.cpp" \
    -o "$2" $(pkg-config --libs Qt6Core)
}

# Records whose texts come from small pools, as in exports of coded data.
python3 - "$work/data.json" "$records" <<'PY'
import json, random, sys
out, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
pools = {k: ["%s value %d with some text" % (k, i) for i in range(40)]
         for k in ("customer_name", "city", "country", "status", "category", "segment", "channel", "note")}
with open(out, "w", encoding="utf-8") as f:
    f.write("[\n")
    for i in range(n):
        rec = {k: rnd.choice(v) for k, v in pools.items()}
        rec["active"] = rnd.random() < 0.5
        rec["quantity"] = rnd.randint(1, 20)
        f.write((",\n" if i else "") + json.dumps(rec, ensure_ascii=False))
    f.write("\n]\n")
PY
echo "Input: $(du -h "$work/data.json" | cut -f1), $records records"

build "$here" "$work/this"
runs=("this:$work/this")
if [ -n "${1:-}" ]; then
  mkdir "$work/src"
  git -C "$here" archive "$1" common/src | tar -x -C "$work/src"
  build "$work/src" "$work/base"
  runs+=("$1:$work/base")
fi
for run in "${runs[@]}"; do
  name="${run%%:*}"
  exe="${run#*:}"
  /usr/bin/time -v "$exe" "$work/data.json" 2>"$work/time.txt"
  echo "$name: peak $(awk -F': ' '/Maximum resident/ {printf "%.0f MB", $2 / 1024}' "$work/time.txt")"
done
