#!/usr/bin/env bash
# Every library of the project, each as ARCHIVE=SERVICE (the service it
# provides, or - for none): no function or variable is defined in two of
# them unless both are providers of one service. A name defined twice
# elsewhere would make the order of a binary's libraries choose which one it
# gets, without a word from the linker.
#   check_definitions.sh ARCHIVE=SERVICE ...
set -euo pipefail
for arg in "$@"; do
  archive=${arg%=*}
  service=${arg##*=}
  # Strong external definitions only: code, data, read-only data, bss.
  nm --defined-only --extern-only --portability "$archive" 2>/dev/null |
    awk -v lib="$(basename "$archive" .a)" -v service="$service" \
      '$2 ~ /^[TDBR]$/ { print $1, lib, service }'
done | sort | awk '
  function report() {
    if (n > 1 && !(same && svc != "-")) {
      printf "%s is defined in %s: a binary that links both gets the one its linker meets first\n", name, libs
      bad = 1
    }
  }
  $1 != name { report(); name = $1; n = 0; libs = ""; svc = $3; same = 1 }
  { n++; libs = libs (n > 1 ? " and " : "") substr($2, 4); if ($3 != svc) same = 0 }
  END { report(); exit bad }' | c++filt
