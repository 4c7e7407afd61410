#!/usr/bin/env bash
# Checks that every C++ file of the tree keeps the format of .clang-format.
# In a git checkout the files are the tracked ones; elsewhere every .cpp and .h
# below the layered folders, tests, fuzz and bench.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# Runs before scripts/setup.sh, so on a fresh machine it installs its own tool
# (package lists first: a new machine may have none yet).
if ! command -v clang-format-14 >/dev/null && command -v apt-get >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-format-14 >/dev/null
fi
binary="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$binary" ]; then
  echo "format check: clang-format 14 is not installed" >&2
  exit 1
fi
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h' >"$list"
else
  find app common platform framework formats sql spreadsheet tasks tests fuzz bench \
    \( -name '*.cpp' -o -name '*.h' \) -print0 >"$list"
fi
jobs="$(nproc 2>/dev/null || echo 2)"
if ! report="$(xargs -0 -P "$jobs" -n 40 "$binary" --style=file --dry-run --Werror <"$list" 2>&1)"; then
  printf '%s\n' "$report" | grep -E '^[^ ].*: (error|warning):' | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  echo "format check: the files above differ from .clang-format (clang-format-14 -i <file> mends them)" >&2
  exit 1
fi
echo "format check: every C++ file keeps the format"
