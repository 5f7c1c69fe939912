#!/usr/bin/env bash
# Fetches smartmontools' drive database as Debian's package ships it, once,
# for the boot image: /usr/share/smartmontools/drivedb.h, the copy of
# smartctl's built-in table from which Kestrow chooses a USB disk's
# pass-through protocol. The package is unpacked, not installed.
# Usage: fetch-drivedb.sh DIR
# Leaves DIR/drivedb.h and DIR/package (the package's name and version);
# does nothing when they are there. Runs that share DIR wait for each
# other.
set -euo pipefail

out=$1
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
[ -f "$out/package" ] && exit 0

work=$(mktemp -d "$out.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$(dirname "$0")/unpack-debs.sh" "$work/x" smartmontools > "$work/package"
stage=$work/drivedb
mkdir -p "$stage"
cp "$work/x/usr/share/smartmontools/drivedb.h" "$stage/drivedb.h"
mv "$work/package" "$stage/package"
rm -rf "$out"
mv "$stage" "$out"
