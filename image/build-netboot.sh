#!/usr/bin/env bash
# Builds the files a network boot of the Kestrow image needs, in
# BUILD_DIR/netboot/, ready to be copied to a TFTP server's folder: the
# boot image's own kernel and initramfs (vmlinuz, initrd.img), the iPXE
# script that boots them (boot.ipxe), Debian's iPXE for a PC's own PXE
# firmware to chain to (undionly.kpxe on BIOS, ipxe.efi on UEFI: the
# firmware's PXE cannot run an iPXE script), Debian's signed shim and
# network GRUB for UEFI PCs with Secure Boot on (shimx64.efi, and
# grubx64.efi, the name shim fetches, with its grub/grub.cfg), and
# README.md with the dnsmasq lines that hand each client the right file.
# Usage: build-netboot.sh BUILD_DIR  (after build-image.sh; fetches iPXE
# into BUILD_DIR/ipxe)
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../scripts
iso=$build/kestrow.iso
out=$build/netboot
ipxe=$build/ipxe

[ -f "$iso" ] || { echo "build-netboot: $iso is missing (make image builds it)" >&2; exit 1; }
command -v xorriso >/dev/null || { echo "build-netboot: xorriso is missing (install xorriso)" >&2; exit 1; }

# Debian's iPXE: undionly.kpxe, which a BIOS PC's own PXE firmware loads
# and which drives the NIC through that firmware's UNDI interface, and
# ipxe.efi for UEFI PCs.
"$scripts/fetch-deb-files.sh" "$ipxe" ipxe /usr/lib/ipxe/undionly.kpxe /boot/ipxe.efi
signed=$build/signed-boot
"$scripts/fetch-signed-boot.sh" "$signed"

stage=$(mktemp -d "$build/netboot.XXXXXX")
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
xorriso -osirrox on -indev "$iso" -extract /boot/vmlinuz "$stage/vmlinuz" -extract /boot/initrd.img "$stage/initrd.img" \
  2>/dev/null
[ -s "$stage/vmlinuz" ] && [ -s "$stage/initrd.img" ] ||
  { echo "build-netboot: $iso holds no /boot/vmlinuz and /boot/initrd.img" >&2; exit 1; }
chmod 644 "$stage/vmlinuz" "$stage/initrd.img"
cp "$ipxe/undionly.kpxe" "$ipxe/ipxe.efi" "$stage/"
"$here/check-signatures.sh" "$signed/shimx64.efi" "$signed/grubnetx64.efi" "$stage/vmlinuz"
cp "$signed/shimx64.efi" "$stage/shimx64.efi"
cp "$signed/grubnetx64.efi" "$stage/grubx64.efi"
mkdir "$stage/grub"
cp "$here/netboot-grub.cfg" "$stage/grub/grub.cfg"
cp "$here/boot.ipxe" "$stage/boot.ipxe"
cp "$here/netboot-dnsmasq.md" "$stage/README.md"
rm -rf "$out"
mv "$stage" "$out"
trap - EXIT
echo "build-netboot: $out ($(ls "$out" | tr '\n' ' '))"
