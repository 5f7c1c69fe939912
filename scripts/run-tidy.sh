#!/usr/bin/env bash
# clang-tidy over every source file in src/, JOBS at a time, with the
# checks in .clang-tidy; exits non-zero on any finding. BUILD holds the
# compile commands (CMAKE_EXPORT_COMPILE_COMMANDS).
#   run-tidy.sh BUILD [JOBS]
set -euo pipefail
build=$1
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."
if ! command -v clang-tidy >/dev/null 2>&1; then
  echo "run-tidy: clang-tidy is not installed: run scripts/install-deps.sh" >&2
  exit 1
fi
# clang-tidy prints its findings, compile errors among them, on stdout. On
# stderr it counts, for each file, the warnings it left out (system
# headers' and the like): those lines are dropped, anything else it says
# there is shown.
find src -name '*.cpp' | sort |
  xargs -P "$jobs" -n 4 bash -c '
    clang-tidy -p "$0" --quiet "$@" 2> >(grep -Ev "^[0-9]+ warnings? generated\.$" >&2 || true)
    status=$?
    wait $!
    exit $status' "$build"
