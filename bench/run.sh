#!/usr/bin/env bash
# The benchmarks: `make bench` runs this with the build folder.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)

# The dialogue's timing on the real-time clock: the probe against the floor
# its time-outs set, and the CPU spent waiting for the operator.
python3 "$here/dialogue_timing.py" "$build/bin/kestrow-sim"

# The command-line mode: --status by address against the whole probe, on
# a PC with three silent legacy slots.
python3 "$here/command_line_mode_timing.py" "$build/bin/kestrow-sim"

# The machine-file loader's time per megabyte at 1, 4, 16 and 100 MB: the
# same at every size for a loader that is linear (about 10 s in all).
"$build/bench/machine_file_bench"

# The live program in the QEMU guest: the probe per silent position against
# 33 ticks, and the CPU kestrow takes at the drive prompt; on a q35 PC with
# AHCI disks, kestrow --status sda against smartctl -c /dev/sda.
"$here/e2e.sh" "$build"

# The boot image: its size, and the seconds from QEMU's start to the drive
# prompt booted from a CD and a USB stick on BIOS, and a USB stick on UEFI.
"$here/image.sh" "$build"

# A room of 200 PCs fetching the network boot's kernel and initramfs over
# TFTP at once, with dnsmasq's default limit and the manual's tftp-max (as
# root: the server and the clients stand in network namespaces).
if [ "$(id -u)" -eq 0 ]; then
  cmake --build "$build" --target netboot >/dev/null
  "$here/room-tftp.sh" "$build" 200
else
  echo "bench: the room's TFTP bench needs root; skipped"
fi
