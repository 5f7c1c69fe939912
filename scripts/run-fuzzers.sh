#!/usr/bin/env bash
# Runs every fuzz target in the fuzz build for a bounded number of inputs.
set -euo pipefail
build=${1:-build-fuzz}
runs=${FUZZ_RUNS:-200000}
found=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  corpus="$build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name, $runs inputs"
  "$target" -runs="$runs" -max_len=4096 "$corpus"
done
[ "$found" -eq 1 ] || { echo "fuzz: no fuzz targets were built" >&2; exit 1; }
