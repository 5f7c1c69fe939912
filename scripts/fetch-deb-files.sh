#!/usr/bin/env bash
# Fetches files out of one of Debian's packages, once: the package is
# unpacked, not installed, and each FILE (its path in the package) is kept
# in DIR under its own name.
# Usage: fetch-deb-files.sh DIR PACKAGE FILE...
#   fetch-deb-files.sh build/ipxe ipxe /usr/lib/ipxe/undionly.kpxe /boot/ipxe.efi
# Leaves the files and DIR/package (the package's name and version); does
# nothing when they are there. Runs that share DIR wait for each other.
set -euo pipefail

out=$1 package=$2
shift 2
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
[ -f "$out/package" ] && exit 0

work=$(mktemp -d "$out.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$(dirname "$0")/unpack-debs.sh" "$work/x" "$package" > "$work/package"
stage=$work/files
mkdir -p "$stage"
for file in "$@"; do
  cp "$work/x$file" "$stage/"
done
mv "$work/package" "$stage/package"
rm -rf "$out"
mv "$stage" "$out"
