#!/usr/bin/env bash
# check-static.sh PROGRAM...: each program is a statically linked ELF
# executable: no program interpreter and no dynamic section, so it runs on a
# rescue system without the C library it was built with.
set -uo pipefail
status=0
for p in "$@"; do
  if [ ! -x "$p" ]; then
    echo "FAIL $p: missing"; status=1; continue
  fi
  headers=$(readelf -lW "$p" 2>&1) || { echo "FAIL $p: not an ELF file: $headers"; status=1; continue; }
  if grep -q 'INTERP' <<<"$headers"; then
    echo "FAIL $p: has a program interpreter ($(grep -o 'interpreter: [^]]*' <<<"$headers"))"; status=1
  elif grep -q 'DYNAMIC' <<<"$headers"; then
    echo "FAIL $p: has a dynamic section"; status=1
  else
    echo "ok   $p: static"
  fi
done
exit $status
