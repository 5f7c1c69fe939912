#!/usr/bin/env bash
# Runs every fuzz target in the fuzz build for a bounded number of inputs.
# A target's seed inputs (fuzz/seeds/NAME/) and dictionary (fuzz/NAME.dict)
# are used when they exist.
set -euo pipefail
build=${1:-build-fuzz}
runs=${FUZZ_RUNS:-200000}
fuzz=$(cd "$(dirname "$0")/../fuzz" && pwd)
found=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  corpus="$build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  options=() seeds=()
  if [ -f "$fuzz/$name.dict" ]; then options+=("-dict=$fuzz/$name.dict"); fi
  if [ -d "$fuzz/seeds/$name" ]; then seeds+=("$fuzz/seeds/$name"); fi
  echo "fuzz: $name, $runs inputs"
  # New inputs go to the first folder, the corpus; the seeds are only read.
  "$target" -runs="$runs" -max_len=4096 "${options[@]}" "$corpus" "${seeds[@]}"
done
[ "$found" -eq 1 ] || { echo "fuzz: no fuzz targets were built" >&2; exit 1; }
