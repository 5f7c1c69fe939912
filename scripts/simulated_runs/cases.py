"""The fixed set of runs: every machine file of tests/data/machines with its
key sequences and every command-line form, the captures of each and their
replays, the real drives' records, the bad machine files and the programs'
wrong command lines.

A machine NAME.json has a NAME.runs beside it (built-in.runs for the
built-in machine) with the runs beyond every machine's own, one a line:

    keys NAME KEYS     a dialogue typed with KEYS (C escapes; ^C is Ctrl+C)
    drive DRIVE        a DRIVE for --status and --offline on|off
"""

import dataclasses
import glob
import os

from run import CTRL_C, PORT_LOG, Run

SIM = "kestrow-sim"
CAPTURE_SIM = "kestrow-capture-sim"
REPLAY = "kestrow-replay"
CAPTURE_FILE = "QUINDAX.IDE"
BUILT_IN = "built-in"

# Every machine's dialogue: each mode key on drive 1, the keys the mode
# prompt passes over, answers the drive prompt refuses, Ctrl+C at each
# prompt, and input that ends early.
EVERY_MACHINE_KEYS = [
    ("drive-1-on", r"1\r1"),
    ("drive-1-off", r"1\r2"),
    ("drive-1-cancel", r"1\r3"),
    ("drive-1-other-keys-then-cancel", r"1\rx4\x1b[A\x00\x1b3"),
    ("not-a-number", r"x\r"),
    ("zero", r"0\r"),
    ("negative", r"-1\r"),
    ("past-the-list", r"99\r"),
    ("beyond-the-slots", r"100\r"),
    ("long-number", r"123456789012\r"),
    ("empty-line", r"\r"),
    ("backspace", r"2\x7f1\r3"),
    ("blank-before-the-number", r" 1\r3"),
    ("ctrl-c-at-drive-prompt", CTRL_C),
    ("ctrl-c-at-mode-prompt", r"1\r" + CTRL_C),
    ("input-ends-at-drive-prompt", ""),
    ("input-ends-in-the-number", "1"),
    ("input-ends-at-mode-prompt", r"1\r"),
]
# Every machine's DRIVE arguments: a number, an address, a kernel disk, all.
EVERY_MACHINE_DRIVES = ["1", "01F0h/0", "sda", "all"]

# A capture's replays, and a drive record's.
REPLAY_KEYS = [("drive-1-on", r"1\r1"), ("drive-1-off", r"1\r2"), ("input-ends-at-drive-prompt", "")]
REPLAY_FORMS = [["--list"], ["--status", "all"], ["--status", "all", "--json"], ["--offline", "on", "1"],
                ["--offline", "off", "all", "--json"]]

SCREENS = [("pipe", False), ("terminal", True)]


@dataclasses.dataclass
class Group:
    """Runs made one after the other in one folder (a capture, then its
    replays); groups run side by side. setup: the folder's files before the
    first run, as a Run's setup."""

    runs: list
    setup: list = dataclasses.field(default_factory=list)


def safe(text):
    return text.replace("/", "_").replace("=", "-") or "empty"


def form_name(args):
    return "-".join(safe(a.lstrip("-")) for a in args)


def read_sidecar(path):
    keys, drives = [], []
    if not os.path.exists(path):
        return keys, drives
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "keys" and len(words) in (2, 3):
                keys.append((words[1], words[2] if len(words) == 3 else ""))
            elif words[0] == "drive" and len(words) == 2:
                drives.append(words[1])
            else:
                raise SystemExit(f"{path}:{number}: neither 'keys NAME KEYS' nor 'drive DRIVE': {line.strip()}")
    return keys, drives


def command_line_forms(drives):
    forms = [["--list"]]
    for drive in drives:
        forms += [["--status", drive], ["--offline", "on", drive], ["--offline", "off", drive]]
    return [form + json for form in forms for json in ([], ["--json"])]


def sim_runs(prefix, machine_args, keys, forms):
    """kestrow-sim's dialogue with each key sequence and each command-line
    form, on a pipe and on a terminal, each with its port log."""
    base = ["--virtual-clock", "--port-log", PORT_LOG] + machine_args
    runs = []
    for screen, terminal in SCREENS:
        for name, typed in keys:
            runs.append(Run(f"{prefix}/dialogue/{name}/{screen}", SIM, base, typed, terminal, (PORT_LOG,)))
        for form in forms:
            runs.append(Run(f"{prefix}/command-line/{form_name(form)}/{screen}", SIM, base + form, "", terminal,
                            (PORT_LOG,)))
    return runs


def replay_runs(prefix, keys=REPLAY_KEYS, forms=REPLAY_FORMS, mode=0o666):
    """kestrow-replay on the folder's QUINDAX.IDE, under the guard. The
    program opens the file for reading and writing, as the user nobody:
    mode is the file's for the run."""
    setup = [(CAPTURE_FILE, None, mode)]
    runs = []
    for screen, terminal in SCREENS:
        runs += [Run(f"{prefix}/dialogue/{name}/{screen}", REPLAY, [], typed, terminal, guarded=True, setup=setup)
                 for name, typed in keys]
    runs += [Run(f"{prefix}/command-line/{form_name(form)}", REPLAY, form, guarded=True, setup=setup)
             for form in forms]
    return runs


def machine_groups(machines_dir):
    """Each machine's dialogue and command line, its capture and the
    capture's replays."""
    groups = []
    names = [BUILT_IN] + sorted(os.path.basename(p)[:-5] for p in glob.glob(os.path.join(machines_dir, "*.json")))
    for name in names:
        keys, drives = read_sidecar(os.path.join(machines_dir, name + ".runs"))
        machine = [] if name == BUILT_IN else [f"machines/{name}.json"]
        prefix = f"machines/{name}"
        forms = command_line_forms(EVERY_MACHINE_DRIVES + [d for d in drives if d not in EVERY_MACHINE_DRIVES])
        groups.append(Group(sim_runs(f"{prefix}/{SIM}", machine, EVERY_MACHINE_KEYS + keys, forms)))
        sim_option = ["--sim"] + machine if machine else []
        capture = [Run(f"{prefix}/{CAPTURE_SIM}/capture", CAPTURE_SIM, sim_option, outputs=(CAPTURE_FILE,))]
        replayed = sim_runs(f"{prefix}/{CAPTURE_SIM}/replayed-by-{SIM}", ["--capture", CAPTURE_FILE],
                            REPLAY_KEYS, REPLAY_FORMS)
        # Once more into the file the first capture left: refused.
        again = Run(f"{prefix}/{CAPTURE_SIM}/capture-again", CAPTURE_SIM, sim_option, outputs=(CAPTURE_FILE,))
        groups.append(Group(capture + replayed + [again] + replay_runs(f"{prefix}/{CAPTURE_SIM}/replayed-by-{REPLAY}")))
    return groups


def drive_record_groups(drives_dir):
    """Each real drive's record: kestrow-sim --capture, and kestrow-replay
    with it as its QUINDAX.IDE."""
    groups = []
    for path in sorted(glob.glob(os.path.join(drives_dir, "*.rec"))):
        name = os.path.basename(path)
        prefix = f"drive-records/{name[:-4]}"
        runs = sim_runs(f"{prefix}/{SIM}", ["--capture", f"drives/{name}"], REPLAY_KEYS, REPLAY_FORMS)
        groups.append(Group(runs + replay_runs(f"{prefix}/{REPLAY}"), [(CAPTURE_FILE, f"drives/{name}", 0o644)]))
    return groups


def bad_machine_file_groups(machines_dir):
    """Each bad machine file, and names that are no machine file, given to
    kestrow-sim and to kestrow-capture-sim --sim."""
    files = [f"machines/bad/{os.path.basename(p)}" for p in sorted(glob.glob(os.path.join(machines_dir, "bad", "*")))]
    files += ["machines/missing.json", "machines", "/dev/null", "\x1b[2J.json"]
    runs = []
    for path in files:
        prefix = f"bad-machine-files/{safe(path.replace(chr(27), 'ESC'))}"
        runs.append(Run(f"{prefix}/{SIM}", SIM, ["--virtual-clock", "--port-log", PORT_LOG, path], outputs=(PORT_LOG,)))
        runs.append(Run(f"{prefix}/{CAPTURE_SIM}", CAPTURE_SIM, ["--sim", path], outputs=(CAPTURE_FILE,)))
    return [Group(runs)]


# Wrong and unusual command lines, each (name, arguments, keys).
SIM_COMMAND_LINES = [
    ("help", ["--help"], ""),
    ("version", ["--version"], ""),
    ("version-after-an-error", ["--bogus", "--version"], ""),
    ("unknown-option", ["-v"], ""),
    ("unknown-long-option", ["--colour"], ""),
    ("status-without-drive", ["--status"], ""),
    ("status-not-a-drive", ["--status", "x1"], ""),
    ("status-empty-drive", ["--status", ""], ""),
    ("status-equals", ["--status=1"], ""),
    ("status-lower-case-address", ["--status", "1f0H/1"], ""),
    ("status-short-address", ["--status", "1F0h/0"], ""),
    ("status-unit-2", ["--status", "01F0h/2"], ""),
    ("status-address-outside-the-table", ["--status", "0060h/0"], ""),
    ("status-dev-sda", ["--status", "/dev/sda", "--json"], ""),
    ("status-number-14", ["--status", "14"], ""),
    ("status-number-100", ["--status", "100"], ""),
    ("offline-equals", ["--offline=on", "01F0h/0"], ""),
    ("offline-neither-on-nor-off", ["--offline", "maybe", "1"], ""),
    ("offline-without-drive", ["--offline", "on"], ""),
    ("offline-without-anything", ["--offline"], ""),
    ("json-alone", ["--json"], ""),
    ("list-with-value", ["--list=x"], ""),
    ("json-with-value", ["--list", "--json=yes"], ""),
    ("list-and-status", ["--list", "--status", "1"], ""),
    ("json-before-list", ["--json", "--list"], ""),
    ("two-machine-files", ["machines/empty-pc.json", "machines/isa-100h.json"], ""),
    ("machine-file-and-capture", ["machines/empty-pc.json", "--capture", "drives/ST320410A--3.39.rec"], ""),
    ("two-capture-files", ["--capture", "a.ide", "--capture", "b.ide"], ""),
    ("capture-without-file", ["--capture"], ""),
    ("capture-missing-file", ["--capture", "missing.ide"], ""),
    ("capture-a-folder", ["--capture", "drives"], ""),
    ("capture-not-whole-records", ["--capture", "short.ide"], ""),
    ("capture-empty-file", ["--capture", "empty.ide"], ""),
    ("port-log-without-file", ["--port-log"], ""),
    ("port-log-in-a-missing-folder", ["--port-log", "nowhere/ports.log"], ""),
    ("port-log-full-disk-dialogue", ["--port-log", "/dev/full"], r"1\r1"),
    ("port-log-full-disk-list", ["--port-log", "/dev/full", "--list"], ""),
    ("argument-with-control-bytes", ["\x1b[2J'\\\"\xe9\x9b"], ""),
]
CAPTURE_SIM_COMMAND_LINES = [
    ("help", ["--help"]),
    ("version", ["--version"]),
    ("force-version", ["--force", "--version"]),
    ("unknown-option", ["--bogus"]),
    ("sim-without-file", ["--sim"]),
    ("two-file-names", ["a.ide", "b.ide"]),
    ("empty-file-name", [""]),
    ("into-a-missing-folder", ["nowhere/QUINDAX.IDE"]),
    ("named-file", ["MINE.IDE"]),
    ("named-file-exists", ["MINE.IDE"]),
    ("named-file-forced", ["--force", "MINE.IDE"]),
    ("default-file", []),
    ("default-file-exists", []),
    ("default-file-forced", ["--force", "--sim", "machines/isa-100h.json"]),
]
REPLAY_COMMAND_LINES = [
    ("help", ["--help"]),
    ("version", ["--version"]),
    ("unknown-option", ["--bogus"]),
    ("unexpected-argument", [CAPTURE_FILE]),
    ("json-alone", ["--json"]),
    ("status-kernel-disk", ["--status", "sda"]),
]


def command_line_groups():
    sim = [Run(f"command-lines/{SIM}/{name}", SIM, ["--virtual-clock"] + args, keys) for name, args, keys in
           SIM_COMMAND_LINES]
    files = [("short.ide", b"\x01" * 1000, 0o644), ("empty.ide", b"", 0o644)]
    capture = [Run(f"command-lines/{CAPTURE_SIM}/{name}", CAPTURE_SIM, args,
                   outputs=(CAPTURE_FILE, "MINE.IDE")) for name, args in CAPTURE_SIM_COMMAND_LINES]
    replay = [Run(f"command-lines/{REPLAY}/{name}", REPLAY, args, guarded=True) for name, args in REPLAY_COMMAND_LINES]
    # No capture file, one of no whole record, and a read-only one.
    no_file = replay_runs(f"command-lines/{REPLAY}/no-capture-file", REPLAY_KEYS[2:], [["--list"]])
    partial = replay_runs(f"command-lines/{REPLAY}/capture-not-whole-records", REPLAY_KEYS[2:], [["--list"]])
    read_only = replay_runs(f"command-lines/{REPLAY}/read-only-capture", REPLAY_KEYS[2:], [["--list"]], 0o444)
    record = "drives/WDC_WD2500JS-75NCB3--10.02E04.rec"
    return [
        Group(sim, files),
        Group(capture),
        Group(replay + no_file),
        Group(partial, [(CAPTURE_FILE, b"\x01" * 1000, 0o644)]),
        Group(read_only, [(CAPTURE_FILE, record, 0o644)]),
    ]


def all_groups(data_dir):
    machines = os.path.join(data_dir, "machines")
    return (machine_groups(machines) + drive_record_groups(os.path.join(data_dir, "drives")) +
            bad_machine_file_groups(machines) + command_line_groups())
