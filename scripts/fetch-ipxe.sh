#!/usr/bin/env bash
# Fetches Debian's iPXE, once, for the network boot's files: undionly.kpxe,
# which a BIOS PC's own PXE firmware loads and which drives the NIC through
# that firmware's UNDI interface, and ipxe.efi for UEFI PCs. The package is
# unpacked, not installed.
# Usage: fetch-ipxe.sh DIR
# Leaves DIR/undionly.kpxe, DIR/ipxe.efi and DIR/package (the package's
# name and version); does nothing when they are there. Runs that share DIR
# wait for each other.
set -euo pipefail

out=$1
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
[ -f "$out/package" ] && exit 0

work=$(mktemp -d "$out.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/unpack-debs.sh" "$work/x" ipxe > "$work/package"
stage=$work/ipxe
mkdir -p "$stage"
cp "$work/x/usr/lib/ipxe/undionly.kpxe" "$work/x/boot/ipxe.efi" "$stage/"
mv "$work/package" "$stage/package"
rm -rf "$out"
mv "$stage" "$out"
