"""The simulated runs that show a change kept the programs' behaviour:

    python3 scripts/simulated_runs record OUT_DIR BIN_DIR [--jobs N]
    python3 scripts/simulated_runs compare BEFORE_DIR AFTER_DIR

scripts/compare-runs.sh runs them; doc/hacking.md says when.
"""

import argparse
import os
import sys
import time

# The source tree stays as it is: no __pycache__ beside the modules.
sys.dont_write_bytecode = True

import compare  # noqa: E402
import record  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(prog="simulated_runs")
    commands = parser.add_subparsers(dest="command", required=True)
    rec = commands.add_parser("record", help="run every case and store what each showed")
    rec.add_argument("out_dir")
    rec.add_argument("bin_dir")
    rec.add_argument("--jobs", type=int, default=os.cpu_count())
    cmp = commands.add_parser("compare", help="compare two recordings run by run")
    cmp.add_argument("before")
    cmp.add_argument("after")
    args = parser.parse_args()
    if args.command == "compare":
        return 0 if compare.compare(args.before, args.after) else 1
    start = time.monotonic()
    counts, left_out = record.record(os.path.abspath(args.out_dir), os.path.abspath(args.bin_dir), REPO, args.jobs)
    each = ", ".join(f"{program} {count}" for program, count in sorted(counts.items()))
    print(f"{sum(counts.values())} runs ({each}) of {os.path.abspath(args.bin_dir)} recorded in {args.out_dir} "
          f"in {time.monotonic() - start:.1f} s")
    if left_out:
        print(f"kestrow-replay's runs left out: its guard cannot be set up ({left_out})")
    return 0


sys.exit(main())
