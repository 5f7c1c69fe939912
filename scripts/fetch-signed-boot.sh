#!/usr/bin/env bash
# Fetches Debian's signed UEFI boot loaders, once, for the boot image:
# shim, signed by Microsoft's third-party UEFI CA, which the firmware of
# most PCs trusts under Secure Boot, and GRUB's CD image, signed by
# Debian's CA, whose key shim carries. The packages are unpacked, not
# installed: shim-signed's own scripts would run grub-install on this
# machine's EFI system partition.
# Usage: fetch-signed-boot.sh DIR
# Leaves DIR/shimx64.efi, DIR/grubx64.efi, DIR/grubnetx64.efi and
# DIR/packages (the packages' names and versions); does nothing when they
# are there. Runs that share
# DIR wait for each other.
set -euo pipefail

out=$1
packages=(shim-signed grub-efi-amd64-signed)
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
[ -f "$out/packages" ] && [ -f "$out/grubnetx64.efi" ] && exit 0

work=$(mktemp -d "$out.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/unpack-debs.sh" "$work/x" "${packages[@]}" > "$work/packages"
stage=$work/boot
mkdir -p "$stage"
cp "$work/x/usr/lib/shim/shimx64.efi.signed" "$stage/shimx64.efi"
# The CD image (gcdx64), as Debian's own hybrid images carry it for a CD
# and a USB stick alike: shim starts it under the name grubx64.efi.
cp "$work/x/usr/lib/grub/x86_64-efi-signed/gcdx64.efi.signed" "$stage/grubx64.efi"
# The network boot's image, which reads its grub.cfg from the TFTP server
# it came from, for the network boot's files (build-netboot.sh).
cp "$work/x/usr/lib/grub/x86_64-efi-signed/grubnetx64.efi.signed" "$stage/grubnetx64.efi"
mv "$work/packages" "$stage/packages"
rm -rf "$out"
mv "$stage" "$out"
