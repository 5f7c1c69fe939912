"""Records every run of the set with the programs of a build's bin folder,
each run's results in a folder of its own under OUT_DIR (its name)."""

import collections
import concurrent.futures
import os
import shutil
import tempfile

import cases
import guard
from run import execute, store


def place(folder, data_dir, setup):
    for name, source, mode in setup:
        path = os.path.join(folder, name)
        if isinstance(source, bytes):
            with open(path, "wb") as f:
                f.write(source)
        elif source is not None:
            shutil.copyfile(os.path.join(data_dir, source), path)
        elif not os.path.exists(path):
            continue
        os.chmod(path, mode)


def run_group(folder, group, data_dir, bin_dir, out_dir, normalise):
    os.makedirs(folder)
    # The user nobody runs the live program here, and writes its trace.
    os.chmod(folder, 0o777)
    for name in ("machines", "drives"):
        os.symlink(os.path.join(data_dir, name), os.path.join(folder, name))
    place(folder, data_dir, group.setup)
    for run in group.runs:
        place(folder, data_dir, run.setup)
        program = os.path.join(bin_dir, run.program)
        argv = [program] + run.args
        if run.guarded:
            copy = os.path.join(folder, run.program)
            if not os.path.exists(copy):
                shutil.copy(program, copy)
            argv = guard.argv("./" + run.program, run.args)
        results = execute(run, argv, folder, normalise)
        if run.guarded:
            found = guard.findings(folder)
            if found:
                results["guard"] = found
        store(results, out_dir, run.name)


def record(out_dir, bin_dir, repo_dir, jobs):
    """Returns the number of runs of each program and why the guarded ones
    were left out (None when none was)."""
    if os.path.exists(out_dir) and os.listdir(out_dir):
        raise SystemExit(f"{out_dir} is not empty; give a new folder for the runs")
    for program in (cases.SIM, cases.CAPTURE_SIM, cases.REPLAY):
        if not os.access(os.path.join(bin_dir, program), os.X_OK):
            raise SystemExit(f"{bin_dir} has no {program}; build it first")
    scratch = tempfile.mkdtemp(prefix="kestrow-runs-")
    try:
        os.chmod(scratch, 0o755)
        data_dir = os.path.join(scratch, "data")
        for name in ("machines", "drives"):
            shutil.copytree(os.path.join(repo_dir, "tests", "data", name), os.path.join(data_dir, name))
        groups = cases.all_groups(data_dir)
        probe = os.path.join(scratch, "guard-probe")
        os.makedirs(probe)
        os.chmod(probe, 0o777)
        left_out = guard.available(probe)
        if left_out:
            for group in groups:
                group.runs = [run for run in group.runs if not run.guarded]
        names = [run.name for group in groups for run in group.runs]
        duplicates = sorted({n for n in names if names.count(n) > 1})
        if duplicates:
            raise SystemExit("runs with the same name: " + ", ".join(duplicates))

        def normalise(data):
            return data.replace(scratch.encode(), b"$SCRATCH").replace(bin_dir.encode(), b"$BIN")

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            futures = [pool.submit(run_group, os.path.join(scratch, "groups", str(i)), group, data_dir, bin_dir,
                                   out_dir, normalise) for i, group in enumerate(groups)]
            for f in futures:
                f.result()
        return collections.Counter(run.program for group in groups for run in group.runs), left_out
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
