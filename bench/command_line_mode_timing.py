#!/usr/bin/env python3
"""Times the command-line mode's --status by address against the whole probe.

kestrow-sim on the real-time clock, on a PC with one drive on the primary
master, the other three legacy slots silent (a floating bus, as on a PC
whose legacy channels hold no controller) and one kernel disk (sda):
`--status 01F0h/0` probes that slot alone, `--status sda` that kernel disk
alone, `--status 1` and `--list` probe every slot and wait out the 33 ticks
of each silent one. Prints the median wall time of each and its
ratio to the whole probe's. Goal: the address and the kernel device under one tick
(55 ms), the whole probe within 1 % of the floor its silent slots set.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TICK_S = 65536 / 1193182
RUNS = 5


def median_seconds(argv):
    times = []
    for _ in range(RUNS):
        start = time.monotonic()
        done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        times.append(time.monotonic() - start)
        if done.returncode != 0:
            raise RuntimeError("%s ended with %d: %s" % (argv, done.returncode, done.stderr.decode()))
    return statistics.median(times)


def main():
    sim = sys.argv[1]
    machine = {
        "channels": [{"base": "1F0h", "drives": [{"unit": 0, "model": "BENCH DISK", "serial": "B1"}]}],
        "kernel_disks": [{"name": "sda", "drive": {"model": "BENCH KERNEL DISK", "serial": "K1"}}],
    }
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "pc.json")
        with open(path, "w") as f:
            json.dump(machine, f)
        rows = [
            ("--status 01F0h/0 (that slot alone)", [sim, path, "--status", "01F0h/0"]),
            ("--status sda (that kernel disk alone)", [sim, path, "--status", "sda"]),
            ("--status 1 (whole probe)", [sim, path, "--status", "1"]),
            ("--list (whole probe)", [sim, path, "--list"]),
        ]
        results = [(name, median_seconds(argv)) for name, argv in rows]
    whole = results[2][1]
    print("command-line mode, 1 port drive, 3 silent legacy slots and 1 kernel disk, real-time clock, "
          "median of %d runs:" % RUNS)
    print("  floor of the whole probe's time-outs: %.3f s (3 x 33 ticks)" % (3 * 33 * TICK_S))
    for name, seconds in results:
        print("  %-40s %7.3f s  %.4f of the whole probe" % (name, seconds, seconds / whole))


if __name__ == "__main__":
    main()
