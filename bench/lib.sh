# shellcheck shell=bash
# Shared part of the benchmark scripts: the Release build, the work folder, a
# run measured by /usr/bin/time (wall time and peak memory), the best of
# several runs, a hyperfine run and the result table. Sourced, not run:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Sets `here` to the top of the source tree.

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_results=()

# bench_build <build folder> <target|all> [cmake options...]: a Release build
# without tests (the options come last, so they can change the build type).
# JOBS=n sets the parallel jobs (default: all cores).
bench_build() {
  local build="$1" target="$2"
  shift 2
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLANE_BUILD_TESTS=OFF "$@" >/dev/null
  if [ "$target" = all ]; then
    cmake --build "$build" --parallel "${JOBS:-$(nproc)}" >/dev/null
  else
    cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target "$target" >/dev/null
  fi
}

# bench_workdir [name]: makes the temporary folder `work`, removed on exit.
bench_workdir() {
  work="$(mktemp -d "/tmp/quorlane-${1:-bench}.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
}

# bench_once <command...>: one run; stdout passes through, stderr goes to
# $work/err.txt. Sets bench_wall (seconds) and bench_peak_kib; returns the
# command's status.
bench_once() {
  local status=0
  /usr/bin/time -v -o "$work/time.txt" "$@" 2>"$work/err.txt" || status=$?
  bench_wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$work/time.txt")
  bench_peak_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  return "$status"
}

# bench_pair <runs> <cores> <timeout s> <A> <B>: A and B (command strings, split
# as the shell splits them) once each to warm up, then in turns A B A B ...,
# each pinned to the cores; prints the medians of each one's wall time and peak
# MiB and of the ratio A/B taken pair by pair (pairs keep the ratio fair when
# the machine's speed drifts).
bench_pair() {
  local runs="$1" cores="$2" limit="$3" a="$4" b="$5" i wall_a peak_a
  local rows="$work/pair.txt"
  : >"$rows"
  bench_once taskset -c "$cores" timeout "$limit" sh -c "exec $a" >/dev/null || true
  bench_once taskset -c "$cores" timeout "$limit" sh -c "exec $b" >/dev/null || true
  for i in $(seq "$runs"); do
    bench_once taskset -c "$cores" timeout "$limit" sh -c "exec $a" >/dev/null ||
      echo "  A failed in run $i: $(tail -n 1 "$work/err.txt")"
    wall_a=$bench_wall peak_a=$bench_peak_kib
    bench_once taskset -c "$cores" timeout "$limit" sh -c "exec $b" >/dev/null ||
      echo "  B failed in run $i: $(tail -n 1 "$work/err.txt")"
    echo "$wall_a $peak_a $bench_wall $bench_peak_kib" >>"$rows"
  done
  /usr/bin/python3 - "$rows" "$a" "$b" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
med = lambda i: statistics.median(r[i] for r in rows)
print(f"  A = {sys.argv[2]}\n  B = {sys.argv[3]}")
print(f"  A wall s     median {med(0):.3f}\n  A peak MiB   median {med(1) / 1024:.1f}")
print(f"  B wall s     median {med(2):.3f}\n  B peak MiB   median {med(3) / 1024:.1f}")
ratios = [r[0] / r[2] for r in rows if r[2] > 0]
print(f"  A/B wall     median {statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")
PY
}

# bench_show <command...>: one run with its own output, then its peak memory and wall time.
bench_show() {
  bench_once "$@" || { echo "failed:"; cat "$work/err.txt"; }
  echo "  peak $bench_peak_kib KiB, wall $bench_wall s"
}

# bench_peak <command...>: prints the peak resident MiB of one run.
bench_peak() {
  bench_once "$@" >/dev/null || true
  awk -v k="$bench_peak_kib" 'BEGIN{printf "%.0f", k/1024}'
}

# bench_measure <name> <command...>: the best wall time of $RUNS runs (default
# given by bench_runs) and the largest peak, kept as a row of bench_results.
bench_runs=1
bench_measure() {
  local name="$1"
  shift
  local best="" peak=0 rss
  for _ in $(seq "${RUNS:-$bench_runs}"); do
    bench_once "$@" >/dev/null || { echo "$name failed:"; cat "$work/err.txt"; }
    rss=$(awk -v k="$bench_peak_kib" 'BEGIN{printf "%.1f", k/1024}')
    best=$(awk -v a="$best" -v b="$bench_wall" 'BEGIN{ print (a=="" || b<a) ? b : a }')
    peak=$(awk -v a="$peak" -v b="$rss" 'BEGIN{ print (b>a) ? b : a }')
  done
  bench_results+=("$name|$best|$peak")
}

# bench_result <name> [field]: the wall time (field 2, default) or the peak MiB
# (field 3) of a measured row.
bench_result() {
  printf '%s\n' "${bench_results[@]}" | awk -F'|' -v n="$1" -v f="${2:-2}" '$1==n{print $f}'
}

# bench_table <ratio heading> <base/this|this/base|none>: the rows with wall
# time, peak memory and the ratio of each to its base row: the row the
# caller's function bench_base names for a row's name when defined, else the
# first row.
bench_table() {
  local heading="$1" mode="$2" width=4 r name wall rss base ratio
  for r in "${bench_results[@]}"; do
    name="${r%%|*}"
    ((${#name} > width)) && width=${#name}
  done
  if [ "$mode" = none ]; then
    printf "\n%-${width}s %10s %12s\n" "tool" "wall s" "peak MiB"
  else
    printf "\n%-${width}s %10s %12s %14s\n" "tool" "wall s" "peak MiB" "$heading"
  fi
  for r in "${bench_results[@]}"; do
    IFS='|' read -r name wall rss <<<"$r"
    if [ "$mode" = none ]; then
      printf "%-${width}s %10s %12s\n" "$name" "$wall" "$rss"
      continue
    fi
    if declare -F bench_base >/dev/null; then
      base=$(bench_result "$(bench_base "$name")")
    else
      base="${bench_results[0]#*|}"
      base="${base%%|*}"
    fi
    if [ "$mode" = base/this ]; then
      ratio=$(awk -v a="$base" -v b="$wall" 'BEGIN{ if (b>0) printf "%.2f", a/b; else print "-" }')
    else
      ratio=$(awk -v a="$base" -v b="$wall" 'BEGIN{ if (a>0) printf "%.2f", b/a; else print "-" }')
    fi
    printf "%-${width}s %10s %12s %14s\n" "$name" "$wall" "$rss" "$ratio"
  done
}

# bench_hyperfine <json> <runs> <hyperfine name/command arguments...>: mean
# times into the json file; without -N (no shell) where a command needs one.
bench_hyperfine() {
  local json="$1" runs="$2"
  shift 2
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$json" "$@" >/dev/null 2>&1 ||
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" "$@" >/dev/null
}

# bench_workbook <path> <rows>: a workbook of rows x 10 columns (a text every
# third column, numbers elsewhere) written by xlsxwriter, kept between runs.
bench_workbook() {
  [ -f "$1" ] && return 0
  echo "generating $1 with xlsxwriter ..."
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys, xlsxwriter
path, rows = sys.argv[1], int(sys.argv[2])
wb = xlsxwriter.Workbook(path, {'constant_memory': True})
ws = wb.add_worksheet()
for r in range(rows):
    for c in range(10):
        if c % 3 == 0:
            ws.write_string(r, c, 'text %d' % (r * 10 + c))
        else:
            ws.write_number(r, c, r * 0.5 + c)
wb.close()
PY
}

# bench_workbook_csv <file> <rows>: the 10-column CSV (numbers, dates, flags,
# non-ASCII and quoted texts) the workbook benchmarks convert.
bench_workbook_csv() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import csv, sys
with open(sys.argv[1], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\n')
    w.writerow(['id', 'name', 'amount', 'ratio', 'day', 'flag', 'city', 'code', 'count', 'note'])
    cities = ['Paris', 'Zürich', 'Kraków', 'Łódź']
    for r in range(1, int(sys.argv[2]) + 1):
        w.writerow([r, 'name %d' % (r % 5000), r * 1.25, round(1.0 / r, 9), '2024-%02d-%02d' % (r % 12 + 1, r % 28 + 1),
                    'true' if r % 2 else 'false', cities[r % 4], 'C%07d' % r, r % 1000, 'note, "quoted"'])
PY
}

# bench_csv_session <session file> <source type> <source file> <data item> <csv file> [sublevel]:
# a session converting the source to UTF-8 CSV with a header, no error allowed.
bench_csv_session() {
  {
    printf '[Convert]\nConvertType=FileToFile\nSourceType=%s\nDestType=Csv\nSourceFile=%s\nDataItem=%s\n' "$2" "$3" "$4"
    [ -z "${6:-}" ] || printf 'Sublevel=%s\n' "$6"
    printf 'DestFile=%s\nEncoding=UTF-8\nDestDelimiter=,\nDestQuotedBy="\nDestHeader=-1\nErrorsToAllow=0\n' "$5"
  } >"$1"
}

# bench_quorlane <build folder> [cmake options...]: sets `exe` to the quorlane
# binary: $QUORLANE_EXE when set, else a Release build of it in that folder.
# shellcheck disable=SC2034  # exe is for the caller
bench_quorlane() {
  if [ -n "${QUORLANE_EXE:-}" ]; then
    exe="$QUORLANE_EXE"
    return 0
  fi
  local build="$1"
  shift
  JOBS="${JOBS:-2}" bench_build "$build" quorlane "$@"
  exe="$build/app/quorlane"
}

# Side by side: bench_add <name> <command...> queues a command; bench_alternate
# runs the queue RUNS times (default bench_runs) in turns (A B C A B C ...),
# each pinned to the cores CORES (default 6,7), and keeps each command's best
# time and largest peak as a row of bench_results. A command that needs a
# shell (redirection) is given as: sh -c 'exec ... >file'. bench_add_slow
# queues a command that runs in the first SLOW_RUNS rounds only (default all):
# a peer taking minutes a run.
bench_queue=()
bench_slow=()
bench_add() {
  local name="$1"
  shift
  bench_queue+=("$name|$(printf '%q ' "$@")")
}
bench_add_slow() {
  bench_slow+=("$1")
  bench_add "$@"
}
bench_alternate() {
  local -A best=() peak=() slow=()
  local entry name cmd rss round=0
  for name in "${bench_slow[@]}"; do slow[$name]=1; done
  for _ in $(seq "${RUNS:-$bench_runs}"); do
    round=$((round + 1))
    for entry in "${bench_queue[@]}"; do
      name="${entry%%|*}"
      cmd="${entry#*|}"
      [ -z "${slow[$name]:-}" ] || [ "$round" -le "${SLOW_RUNS:-$round}" ] || continue
      eval "bench_once taskset -c '${CORES:-6,7}' $cmd" >/dev/null || { echo "$name failed:"; cat "$work/err.txt"; }
      rss=$(awk -v k="$bench_peak_kib" 'BEGIN{printf "%.1f", k/1024}')
      best[$name]=$(awk -v a="${best[$name]:-}" -v b="$bench_wall" 'BEGIN{ print (a=="" || b<a) ? b : a }')
      peak[$name]=$(awk -v a="${peak[$name]:-0}" -v b="$rss" 'BEGIN{ print (b>a) ? b : a }')
    done
  done
  for entry in "${bench_queue[@]}"; do
    name="${entry%%|*}"
    bench_results+=("$name|${best[$name]}|${peak[$name]}")
  done
  bench_queue=()
  bench_slow=()
}

# bench_duckdb <folder>: installs npm's @duckdb/node-api into the folder once
# (kept between runs); fails when it cannot be installed.
bench_duckdb() {
  [ -d "$1/node_modules/@duckdb/node-api" ] ||
    (mkdir -p "$1" && cd "$1" && npm install --silent --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1)
}
