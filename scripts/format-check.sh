#!/usr/bin/env bash
# Checks that the C++ lines changed since a base commit keep the format of
# .clang-format. The base is $QUORLANE_FORMAT_BASE, else the commit before
# HEAD; a checkout of a single commit, or one outside git, has nothing to check.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format check: not a git checkout, nothing to check"
  exit 0
fi
base="${QUORLANE_FORMAT_BASE:-}"
if [ -z "$base" ]; then
  if git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null; then
    base=HEAD~1
  else
    echo "format check: no commit before HEAD, nothing to check"
    exit 0
  fi
fi
# Runs before scripts/setup.sh, so on a fresh machine it installs its own tool
# (package lists first: a new machine may have none yet).
if ! command -v git-clang-format-14 >/dev/null && command -v apt-get >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-format-14 >/dev/null
fi
binary="$(command -v clang-format-14 || command -v clang-format || true)"
tool="$(command -v git-clang-format-14 || command -v git-clang-format || true)"
if [ -z "$binary" ] || [ -z "$tool" ]; then
  echo "format check: clang-format 14 is not installed" >&2
  exit 1
fi
diff="$("$tool" --binary "$binary" --style file --diff "$base" -- '*.cpp' '*.h' 2>&1)" || true
case "$diff" in
  ""|"no modified files to format"|"clang-format did not modify any files")
    echo "format check: changed lines since $base keep the format"
    ;;
  *)
    printf '%s\n' "$diff"
    echo "format check: the lines above differ from .clang-format (changes since $base)" >&2
    exit 1
    ;;
esac
