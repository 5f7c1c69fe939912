#!/usr/bin/env bash
# Builds the Kestrow boot image: Debian's kernel and a busybox initramfs
# with the static programs, the init, the menu and the USB drivers, made
# into one hybrid ISO image by grub-mkrescue that boots from a CD or a USB
# stick, on BIOS and on UEFI.
# Usage: build-image.sh BUILD_DIR  (the programs in BUILD_DIR/bin; writes
# BUILD_DIR/kestrow.iso and fetches the kernel into BUILD_DIR/kernel)
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../scripts
kernel=$build/kernel
busybox=${BUSYBOX:-/bin/busybox}
out=$build/kestrow.iso

# The initramfs has no C library: every program in it must be static.
is_static() { ! readelf -l "$1" 2>/dev/null | grep -q 'Requesting program interpreter'; }

is_static "$busybox" || { echo "build-image: $busybox is not static (install busybox-static)" >&2; exit 1; }
for p in kestrow kestrow-capture kestrow-replay; do
  [ -x "$build/bin/$p" ] || { echo "build-image: $build/bin/$p is missing (build the programs first)" >&2; exit 1; }
  is_static "$build/bin/$p" ||
    { echo "build-image: $build/bin/$p is not static (configure with -DKESTROW_STATIC_LINK=ON)" >&2; exit 1; }
done

"$scripts/fetch-kernel.sh" "$kernel"

stage=$(mktemp -d "$build/image.XXXXXX")
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
root=$stage/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,root,mnt,etc}
cp "$busybox" "$root/bin/busybox"
for applet in $("$busybox" --list); do
  [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"
done
install -m 755 "$here/init" "$root/init"
install -m 755 "$here/menu" "$here/capture-to-stick" "$here/load-modules" "$root/bin/"
# The programs without their symbols and debug information: half the size,
# and the boot loader reads every byte of the image from a slow CD.
for p in kestrow kestrow-capture kestrow-replay; do
  strip -o "$root/bin/$p" "$build/bin/$p"
done
echo 'root:x:0:0:root:/root:/bin/sh' > "$root/etc/passwd"
echo 'root:x:0:' > "$root/etc/group"

# A USB keyboard's drivers, loaded at start (the PS/2 keyboard is built
# into the kernel); EHCI before its companion controllers.
modules=$root/lib/modules/kestrow
"$scripts/pick-modules.sh" "$kernel" "$modules" keyboard \
  ehci_pci ohci_pci uhci_hcd xhci_pci usbhid hid_generic
# The USB stick for a capture, loaded for it and unloaded after: the disk
# driver with the checksum providers it asks for, and FAT with the code
# pages its names are read in.
"$scripts/pick-modules.sh" "$kernel" "$modules" capture \
  crct10dif_generic crc64_rocksoft_generic usb_storage sd_mod vfat nls_cp437 nls_ascii

iso=$stage/iso
mkdir -p "$iso/boot/grub"
cp "$kernel/vmlinuz" "$iso/boot/vmlinuz"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0 | xz -9 --check=crc32) > "$iso/boot/initrd.img"
cp "$here/grub.cfg" "$iso/boot/grub/grub.cfg"

# Only the boot loader modules the one entry needs, no fonts, themes or
# translations.
grub-mkrescue --quiet -o "$out.tmp" --locales= --fonts= --themes= \
  "$iso" -volid KESTROW 2>&1 |
  grep -v -e "^xorriso .* : RockRidge" -e "^$" >&2 || true
[ -s "$out.tmp" ] || { echo "build-image: grub-mkrescue made no image" >&2; exit 1; }
mv "$out.tmp" "$out"
echo "build-image: $out, $(($(stat -c %s "$out") / 1024)) KiB"
