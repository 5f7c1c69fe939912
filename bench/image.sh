#!/usr/bin/env bash
# The boot image's size and boot times in QEMU. Usage: bench/image.sh [BUILD]
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
cmake --build "$build" --target image image_bench >/dev/null
KESTROW_IMAGE=$build/kestrow.iso KESTROW_E2E_CACHE=$build/e2e-cache "$build/bench/image_bench"
