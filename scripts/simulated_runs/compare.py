"""Compares two folders of recorded runs byte for byte, run by run."""

import difflib
import os

# The lines of a differing text file shown.
SHOWN_LINES = 12


def runs_in(root):
    found = set()
    for folder, _, files in os.walk(root):
        if "exit" in files:
            found.add(os.path.relpath(folder, root))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def file_difference(name, before, after):
    lines = [f"  {name} differs"]
    if b"\0" in before + after:
        return lines
    diff = difflib.unified_diff(before.decode(errors="replace").splitlines(),
                                after.decode(errors="replace").splitlines(), "before", "after", lineterm="", n=1)
    shown = list(diff)
    lines += ["    " + repr(line)[1:-1] for line in shown[:SHOWN_LINES]]
    if len(shown) > SHOWN_LINES:
        lines.append(f"    ... {len(shown) - SHOWN_LINES} more lines")
    return lines


def run_difference(before_dir, after_dir):
    before_files, after_files = set(os.listdir(before_dir)), set(os.listdir(after_dir))
    lines = [f"  {name} only before" for name in sorted(before_files - after_files)]
    lines += [f"  {name} only after" for name in sorted(after_files - before_files)]
    for name in sorted(before_files & after_files):
        before, after = read(os.path.join(before_dir, name)), read(os.path.join(after_dir, name))
        if before != after:
            lines += file_difference(name, before, after)
    return lines


def compare(before_root, after_root):
    """Prints the number of runs and every run that differs; True when
    none does."""
    before, after = runs_in(before_root), runs_in(after_root)
    differing = []
    for name in sorted(before | after):
        if name not in after:
            differing.append((name, ["  only before"]))
        elif name not in before:
            differing.append((name, ["  only after"]))
        else:
            lines = run_difference(os.path.join(before_root, name), os.path.join(after_root, name))
            if lines:
                differing.append((name, lines))
    for name, lines in differing:
        print(name)
        print("\n".join(lines))
    print(f"{len(before | after)} runs, {len(differing)} differ")
    return not differing
