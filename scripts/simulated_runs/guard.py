"""The guard a live program (kestrow-replay) runs under here: it reaches no
port and no disk of this machine, and sees none of its hardware.

In a mount namespace of its own, empty file systems lie over /sys and /dev
(no PCI configuration space, no /sys/block, no /dev/sd*); strace makes every
ioperm and iopl fail with EPERM, as tests/programs/command_line_test.cpp
does; as root the program runs as the user nobody, without CAP_SYS_RAWIO.
Whatever the trace shows of a port's or a disk's call is stored with the
run, so that a program that starts to reach for one shows in the
comparison.
"""

import os
import re
import subprocess

TRACE = "trace"
NOBODY = "65534"
FORBIDDEN = "ioperm,iopl"

HIDE_HARDWARE = "mount -t tmpfs none /sys && mount -t tmpfs none /dev && exec "
AS_NOBODY = f"setpriv --reuid={NOBODY} --regid={NOBODY} --clear-groups --no-new-privs "
TRACED = f'strace -f -qq -o {TRACE} -e inject={FORBIDDEN}:error=EPERM -- "$@"'

# The terminal's own requests are what every run makes; any other ioctl
# (SG_IO above all) is a finding.
TERMINAL_REQUEST = re.compile(r"ioctl\(\d+, ([A-Z_]+ or )?(TC|TIOC)[A-Z]+")
FINDING = re.compile(r"^\d+ +((ioperm|iopl|ioctl)\(.*)$")


def argv(program, args):
    """The command line that runs program with args under the guard."""
    if os.geteuid() == 0:
        prefix = ["unshare", "--mount", "--propagation", "private", "--"]
        script = HIDE_HARDWARE + AS_NOBODY + TRACED
    else:
        prefix = ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private", "--"]
        script = HIDE_HARDWARE + TRACED
    return prefix + ["/bin/sh", "-c", script, "sh", program] + list(args)


def available(folder):
    """Why the guard cannot be set up here, or None when it can."""
    for tool in ("unshare", "strace", "setpriv"):
        if subprocess.run(["sh", "-c", f"command -v {tool}"], capture_output=True).returncode != 0:
            return f"{tool} is not installed"
    probe = subprocess.run(argv("/bin/true", []), cwd=folder, capture_output=True)
    if probe.returncode != 0:
        return "no mount namespace: " + probe.stderr.decode(errors="replace").strip()
    return None


def findings(folder):
    """The trace's port and disk calls, one line each, the pid left out."""
    path = os.path.join(folder, TRACE)
    if not os.path.exists(path):
        return b"the guard's trace is missing\n"
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    os.remove(path)
    found = []
    for line in lines:
        m = FINDING.match(line)
        if m and not TERMINAL_REQUEST.match(m.group(1)):
            found.append(m.group(1))
    return "".join(line + "\n" for line in found).encode()
