#!/usr/bin/env bash
# The simulated programs' fixed set of runs (scripts/simulated_runs): every
# machine file of tests/data/machines with its key sequences and every
# command-line form, captures and their replays, bad machine files and
# wrong command lines. Each run's screen, standard error, exit code, port
# log and capture file are stored as bytes, so that two builds can be
# compared run by run.
#
#   scripts/compare-runs.sh OUT_DIR BIN_DIR
#       records every run with the programs of BIN_DIR in OUT_DIR (new)
#   scripts/compare-runs.sh --against COMMIT [BIN_DIR | COMMIT2]
#       builds COMMIT's simulated programs in a temporary git worktree,
#       records the runs with them and with BIN_DIR's (default: this
#       working tree's, built in $BUILD, default build/; or COMMIT2's,
#       built as COMMIT's), and prints the number of runs and every one
#       that differs; exit status 1 then
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
runs="$repo/scripts/simulated_runs"
targets=(kestrow-sim kestrow-capture-sim kestrow-replay)
jobs=$(nproc)

usage() {
  sed -n '9,16s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

now() { date +%s.%N; }
seconds_since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.1f", end - start }'; }

# Builds the simulated programs in build folder $2 of source tree $1 with
# the configure arguments after them; the build's lines only when it fails.
build() {
  local source=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  if ! { cmake -S "$source" -B "$folder" "$@" && cmake --build "$folder" -j "$jobs" --target "${targets[@]}"; } \
    >"$folder/compare-runs-build.log" 2>&1; then
    cat "$folder/compare-runs-build.log" >&2
    echo "compare-runs: the build in $folder failed" >&2
    exit 1
  fi
}

if [ "${1:-}" != --against ]; then
  [ $# -eq 2 ] || usage
  exec python3 "$runs" record --jobs "$jobs" "$1" "$2"
fi

[ $# -ge 2 ] && [ $# -le 3 ] || usage
commit_of() {
  git -C "$repo" rev-parse --verify --quiet "$1^{commit}" || {
    echo "compare-runs: $1 is no commit of $repo" >&2
    exit 2
  }
}
commit=$(commit_of "$2")
bin=${3:-} second=
if [ -n "$bin" ] && [ ! -d "$bin" ]; then
  second=$(commit_of "$bin")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-compare-runs.XXXXXX")
keep=0
cleanup() {
  git -C "$repo" worktree remove --force "$work/source" 2>/dev/null || true
  git -C "$repo" worktree remove --force "$work/source2" 2>/dev/null || true
  git -C "$repo" worktree prune
  if [ "$keep" -eq 1 ]; then
    rm -rf "$work/build" "$work/build2"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# A commit's simulated programs, built in $work/$2; its bin folder printed.
build_commit() {
  git -C "$repo" worktree add --detach --quiet "$work/$2" "$1"
  build "$work/$2" "$work/$3" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROW_TESTS=OFF
  echo "$work/$3/bin"
}

start=$(now)
build_commit "$commit" source build >/dev/null
if [ -n "$second" ]; then
  bin=$(build_commit "$second" source2 build2)
elif [ -z "$bin" ]; then
  # As the Makefile configures it, so that make test goes on from there.
  build_dir="$repo/${BUILD:-build}"
  build "$repo" "$build_dir" -DKESTROW_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  bin="$build_dir/bin"
fi
echo "compare-runs: built ${commit:0:12} and $bin in $(seconds_since "$start") s"

python3 "$runs" record --jobs "$jobs" "$work/before" "$work/build/bin"
python3 "$runs" record --jobs "$jobs" "$work/after" "$bin"
if python3 "$runs" compare "$work/before" "$work/after"; then
  echo "compare-runs: every run of $bin is byte-identical to ${commit:0:12}'s ($(seconds_since "$start") s in all)"
else
  keep=1
  echo "compare-runs: the runs are kept in $work/before (${commit:0:12}) and $work/after ($bin)"
  exit 1
fi
