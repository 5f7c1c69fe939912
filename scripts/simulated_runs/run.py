"""One run of a program as a user meets it: the keys typed, the screen it
draws (a pipe, or a pseudo-terminal for its colours), its standard error,
its exit code and the files it writes, each stored as bytes.

A Ctrl+C in the keys is a SIGINT sent once the program waits at a prompt
with every key before it read, as a user presses it there.
"""

import dataclasses
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import termios
import time

# The port log every kestrow-sim run writes (--port-log).
PORT_LOG = "ports.log"
# The keys' mark for Ctrl+C.
CTRL_C = "^C"
# The screen's last characters at either prompt of the dialogue.
PROMPT_END = b": "
# Nothing the programs do on the virtual clock takes this long.
RUN_LIMIT_S = 30.0
PROMPT_LIMIT_S = 10.0
# poll and ppoll on x86-64: the program waits for a key in one of them.
WAITING_FOR_INPUT = {"7", "271"}

# The same environment for every run, whatever the caller's.
ENVIRONMENT = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8", "TERM": "xterm"}


@dataclasses.dataclass
class Run:
    """A program run: its name is the folder its results go to."""

    name: str
    program: str  # a program of BIN_DIR
    args: list
    keys: str = ""  # C escapes (\r, \x1b), CTRL_C for Ctrl+C
    terminal: bool = False  # standard output a pseudo-terminal
    outputs: tuple = ()  # files of the run's folder stored after it
    guarded: bool = False  # a live program: run under the guard (guard.py)
    # Files put in the folder before the run: (name, bytes, or a file of the
    # data folder such as "drives/X.rec", or None for the file as it is
    # (left alone when missing), its mode).
    setup: list = dataclasses.field(default_factory=list)

    def describe(self):
        screen = "a pseudo-terminal" if self.terminal else "a pipe"
        return (
            f"program: {self.program}\n"
            f"arguments: {self.args!r}\n"
            f"keys: {self.keys!r}\n"
            f"standard output: {screen}\n"
            + ("guard: no port, no disk, no sysfs (guard.py)\n" if self.guarded else "")
        )


def key_segments(keys):
    """The bytes typed between the Ctrl+Cs."""
    return [segment.encode("latin-1").decode("unicode_escape").encode("latin-1") for segment in keys.split(CTRL_C)]


def waiting_at_prompt(pid, keys_fd, screen):
    """Every key read, the program waiting for the next at a prompt."""
    unread = struct.unpack("i", fcntl.ioctl(keys_fd, termios.FIONREAD, b"\0\0\0\0"))[0]
    if unread or not screen.endswith(PROMPT_END):
        return False
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split(" ", 1)[0] in WAITING_FOR_INPUT
    except OSError:
        return False


def read_available(fd, into):
    """What fd holds now; False once it is closed."""
    try:
        data = os.read(fd, 65536)
    except OSError:  # EIO: the pseudo-terminal's last user is gone
        return False
    if not data:
        return False
    into += data
    return True


class Session:
    """The program started with its keys on a pipe and its screen on a pipe
    or a pseudo-terminal, read as it writes."""

    def __init__(self, argv, folder, terminal):
        keys_read, self.keys = os.pipe()
        if terminal:
            self.screen_fd, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        else:
            self.screen_fd, slave = os.pipe()
        self.errors_fd, errors_write = os.pipe()
        self.process = subprocess.Popen(
            argv, cwd=folder, env=dict(ENVIRONMENT, HOME=folder), stdin=keys_read, stdout=slave, stderr=errors_write
        )
        for fd in (keys_read, slave, errors_write):
            os.close(fd)
        self.screen = bytearray()
        self.errors = bytearray()
        self.open = {self.screen_fd: self.screen, self.errors_fd: self.errors}

    def pump(self, timeout):
        """Reads what the program wrote within timeout."""
        if not self.open:
            time.sleep(timeout)
            return
        ready, _, _ = select.select(list(self.open), [], [], timeout)
        for fd in ready:
            if not read_available(fd, self.open[fd]):
                os.close(fd)
                del self.open[fd]

    def type(self, data):
        try:
            os.write(self.keys, data)
        except BrokenPipeError:  # it ended before reading them
            pass

    def press_ctrl_c(self, deadline):
        while time.monotonic() < deadline and self.process.poll() is None:
            if waiting_at_prompt(self.process.pid, self.keys, self.screen):
                self.process.send_signal(signal.SIGINT)
                return
            self.pump(0.001)

    def finish(self, deadline):
        os.close(self.keys)
        while self.open and time.monotonic() < deadline:
            self.pump(0.05)
        timed_out = False
        try:
            self.process.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            timed_out = True
        while self.open:
            self.pump(0.05)
        code = self.process.returncode
        if timed_out:
            return f"killed after {RUN_LIMIT_S:.0f} s\n"
        return f"{code}\n" if code >= 0 else f"signal {-code}\n"


def execute(run, argv, folder, normalise):
    """Runs run in folder; returns its results, file name to bytes."""
    segments = key_segments(run.keys)
    deadline = time.monotonic() + RUN_LIMIT_S
    session = Session(argv, folder, run.terminal)
    session.type(segments[0])
    for segment in segments[1:]:
        session.press_ctrl_c(min(deadline, time.monotonic() + PROMPT_LIMIT_S))
        session.type(segment)
    exit_text = session.finish(deadline)
    results = {
        "run": run.describe().encode(),
        "stdout": normalise(bytes(session.screen)),
        "stderr": normalise(bytes(session.errors)),
        "exit": exit_text.encode(),
    }
    for name in run.outputs:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                results[name] = normalise(f.read())
    # Each run writes a port log of its own; a capture file stays for the
    # runs after it.
    if os.path.exists(os.path.join(folder, PORT_LOG)):
        os.remove(os.path.join(folder, PORT_LOG))
    return results


def store(results, out_dir, name):
    folder = os.path.join(out_dir, name)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for file_name, data in results.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)
