#!/usr/bin/env python3
"""Times kestrow-sim on the real-time clock with k silent legacy slots.

For k = 0..4 a machine gets drives on the first 4 - k legacy positions and
none on the last k. The probe's wall time runs from "Please wait..." to the
drive prompt (or "No IDE drives found") on the terminal; its floor is the
time-out of every silent slot, 33 ticks of 65536 / 1193182 s each. Where a
prompt comes, the process's CPU time is taken over 5 s of waiting at the
drive prompt and 5 s at the mode prompt, from /proc/PID/schedstat. Each
machine is timed again with two kernel disks (sda, sdb) after the port
slots, reached through the simulated ATA pass-through.
"""
import json
import os
import pty
import re
import select
import sys
import tempfile
import time

TICK_S = 65536 / 1193182
TICKS_PER_SILENT_SLOT = 33
WAIT_S = 5.0
LEGACY = [("1F0h", 0), ("1F0h", 1), ("170h", 0), ("170h", 1)]
SEQUENCE = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def machine(k, kernel_drives=False):
    channels = {}
    for n, (base, unit) in enumerate(LEGACY[: 4 - k], start=1):
        channels.setdefault(base, []).append(
            {"unit": unit, "model": "BENCH DISK %d" % n, "serial": "B%d" % n})
    m = {"channels": [{"base": b, "drives": d} for b, d in channels.items()]}
    if kernel_drives:
        m["kernel_disks"] = [{"name": name, "drive": {"model": "BENCH KERNEL DISK", "serial": name}}
                             for name in ("sda", "sdb")]
    return m


def cpu_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


class Session:
    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(argv[0], argv)
        self.text = b""

    def read_until(self, markers, limit_s=60):
        """Returns the marker seen first and the time it was seen."""
        end = time.monotonic() + limit_s
        while True:
            plain = SEQUENCE.sub(b"", self.text)
            for m in markers:
                if m in plain:
                    return m, time.monotonic()
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError("no %r in %r" % (markers, plain[-400:]))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise RuntimeError("output ended before %r: %r" % (markers, plain[-400:]))
                self.text += chunk

    def type(self, keys):
        os.write(self.fd, keys)

    def idle_cpu(self, seconds):
        """The share of one CPU the process takes while nobody types."""
        c0, t0 = cpu_seconds(self.pid), time.monotonic()
        time.sleep(seconds)
        c1, t1 = cpu_seconds(self.pid), time.monotonic()
        return (c1 - c0) / (t1 - t0)

    def finish(self):
        try:
            while os.read(self.fd, 4096):
                pass
        except OSError:
            pass
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def probe_seconds(program, k, workdir):
    """The probe alone, with two kernel drives after the port slots."""
    path = os.path.join(workdir, "bench-%d-kernel.json" % k)
    with open(path, "w") as f:
        json.dump(machine(k, True), f)
    s = Session([program, path])
    _, start = s.read_until([b"Please wait..."])
    _, end = s.read_until([b"Select drive (any other=exit): "])
    s.type(b"0\r")
    s.finish()
    return end - start


def run(program, k, workdir):
    path = os.path.join(workdir, "bench-%d.json" % k)
    with open(path, "w") as f:
        json.dump(machine(k), f)
    s = Session([program, path])
    _, start = s.read_until([b"Please wait..."])
    seen, end = s.read_until([b"Select drive (any other=exit): ", b"No IDE drives found"])
    row = {"k": k, "probe_s": end - start, "floor_s": k * TICKS_PER_SILENT_SLOT * TICK_S}
    if seen.startswith(b"Select"):
        row["cpu_drive"] = s.idle_cpu(WAIT_S)
        s.type(b"1\r")
        s.read_until([b"Select new mode: "])
        row["cpu_mode"] = s.idle_cpu(WAIT_S)
        s.type(b"3")
    code = s.finish()
    if code != 0:
        raise RuntimeError("kestrow-sim ended with exit code %d for k = %d" % (code, k))
    row["kernel_probe_s"] = probe_seconds(program, k, workdir)
    return row


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/bin/kestrow-sim"
    if not os.access(program, os.X_OK):
        sys.exit("dialogue_timing: no kestrow-sim at %s; build first (make build)" % program)
    rows = []
    with tempfile.TemporaryDirectory() as workdir:
        for k in range(5):
            rows.append(run(program, k, workdir))

    print("kestrow-sim, real-time clock: probe with k silent legacy slots, CPU at the prompts")
    print("goals: probe/floor within 1.00-1.03; CPU below 2 % of the wall time at both prompts")
    print()
    print("| k | probe (s) | floor (s) | probe/floor | probe with sda, sdb (s) | CPU at drive prompt | CPU at mode prompt |")
    print("|---|-----------|-----------|-------------|-------------------------|---------------------|--------------------|")
    ok = True
    for r in rows:
        ratio = r["probe_s"] / r["floor_s"] if r["floor_s"] else None
        cpu_d, cpu_m = r.get("cpu_drive"), r.get("cpu_mode")
        if ratio is not None and not 1.00 <= round(ratio, 2) <= 1.03:
            ok = False
        for c in (cpu_d, cpu_m):
            if c is not None and c >= 0.02:
                ok = False
        print("| %d | %9.3f | %9.3f | %11s | %23.3f | %19s | %18s |" % (
            r["k"], r["probe_s"], r["floor_s"],
            "%.3f" % ratio if ratio is not None else "-",
            r["kernel_probe_s"],
            "%.2f %%" % (100 * cpu_d) if cpu_d is not None else "- (no prompt)",
            "%.2f %%" % (100 * cpu_m) if cpu_m is not None else "- (no prompt)"))
    print()
    print("all goals met" if ok else "GOAL MISSED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
