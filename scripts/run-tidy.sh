#!/usr/bin/env bash
# clang-tidy over every source file in src/, JOBS at a time, with the
# checks in .clang-tidy; exits non-zero on any finding. BUILD holds the
# compile commands (CMAKE_EXPORT_COMPILE_COMMANDS).
#   run-tidy.sh BUILD [JOBS]
set -euo pipefail
build=$1
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."
# clang-tidy prints its findings, compile errors among them, on stdout; on
# stderr only a count of the warnings it left out (system headers' and the
# like), which is not worth reading.
find src -name '*.cpp' | sort |
  xargs -P "$jobs" -n 4 sh -c 'exec clang-tidy -p "$0" --quiet "$@" 2>/dev/null' "$build"
