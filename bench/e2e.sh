#!/usr/bin/env bash
# The live program's timing in the QEMU guest. Usage: bench/e2e.sh [BUILD]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
export KESTROW_E2E_BIN=$build/bin KESTROW_E2E_CACHE=$build/e2e-cache KESTROW_E2E_RIG=$here/tests/e2e KESTROW_KERNEL=$build/kernel
"$build/bench/e2e_bench"
# The q35 PC's kernel disks: kestrow --status sda against smartctl -c.
"$build/bench/e2e_kernel_bench"
