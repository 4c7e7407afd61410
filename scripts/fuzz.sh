#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target] [target name filter]
# QUORLANE_JOBS sets the build jobs (default: one per core); only the targets
# the filter selects are built.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
filter="${2:-}"
bash "$here/scripts/install-missing.sh" clang-14 libfuzzer-14-dev
targets=()
for fragment in "$here"/fuzz/*_fuzz.cmake; do
  name="$(basename "$fragment" .cmake)"
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz target matches '$filter'" >&2
  exit 2
fi
QUORLANE_TARGETS="${targets[*]}" CC=clang-14 CXX=clang++-14 bash "$here/scripts/setup.sh" "$here/build/fuzz" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLANE_FUZZ=ON -DQUORLANE_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
status=0
for name in "${targets[@]}"; do
  bin="$here/build/fuzz/fuzz/$name"
  corpus="$here/build/fuzz/corpus/$name"
  mkdir -p "$corpus" "$here/build/fuzz/crashes/$name"
  seeds=()
  [ -d "$here/fuzz/corpus/$name" ] && seeds+=("$here/fuzz/corpus/$name")
  echo "== $name ($seconds s)"
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$here/build/fuzz/crashes/$name/" "$corpus" "${seeds[@]}" || status=1
done
exit $status
