#!/usr/bin/env bash
# Builds the test guest's initramfs: busybox, the init and helper scripts,
# the kernel's storage driver modules and the given static programs.
# Fetches the kernel into KERNEL_DIR first when it is not there.
# Usage: make-initramfs.sh OUT.cpio.gz KERNEL_DIR PROGRAM...
set -euo pipefail

out=$1 kernel=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
scripts=$here/../../scripts
busybox=${BUSYBOX:-/bin/busybox}

if readelf -l "$busybox" 2>/dev/null | grep -q 'Requesting program interpreter'; then
  echo "make-initramfs: $busybox is not static (install busybox-static)" >&2
  exit 1
fi

root=$(mktemp -d)
chmod 755 "$root"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp,root,work,etc,lib/modules/kestrow}
cp "$busybox" "$root/bin/busybox"
for applet in $("$busybox" --list); do
  [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"
done
install -m 755 "$here/guest/init" "$root/init"
for script in run load-ata when-waiting cpu-sample sector0 json-on-screen usb-bridge-up usb-bridge-down smartctl-both; do
  install -m 755 "$here/guest/$script" "$root/bin/"
done
# The module loader of the boot image, for the lists picked below, with the
# parts it shares with the image's other scripts.
install -m 755 "$here/../../image/load-modules" "$root/bin/"
install -D -m 644 "$here/../../image/common" "$root/lib/kestrow/common"
"$scripts/fetch-kernel.sh" "$kernel"
# The ATA drivers the guard test loads, the disk driver that lets the guest
# read a sector afterwards, and the checksum providers the disk driver asks
# the crypto layer for at load time.
"$scripts/pick-modules.sh" "$kernel" "$root/lib/modules/kestrow" modules.order \
  crct10dif_generic crc64_rocksoft_generic ata_piix sd_mod pata_legacy
# The drivers of the PCI storage controllers that the controller guest
# carries (a MegaRAID SAS and a virtio block device), with the disk driver.
"$scripts/pick-modules.sh" "$kernel" "$root/lib/modules/kestrow" pci-storage.order \
  crct10dif_generic crc64_rocksoft_generic megaraid_sas sd_mod virtio_pci virtio_blk
# The drivers of the kernel-drive PCs: AHCI, the disk driver, and a USB
# stick on xHCI.
"$scripts/pick-modules.sh" "$kernel" "$root/lib/modules/kestrow" kernel-disks.order \
  crct10dif_generic crc64_rocksoft_generic ahci sd_mod xhci_pci usb_storage
# The USB bridge PC's: the IDE disk's drivers, and the USB gadget side
# (dummy_hcd, libcomposite's configfs gadgets, FunctionFS) that the bridge
# emulator stands on, with usb-storage to attach it on the host side.
"$scripts/pick-modules.sh" "$kernel" "$root/lib/modules/kestrow" usb-bridge.order \
  crct10dif_generic crc64_rocksoft_generic ata_piix sd_mod dummy_hcd libcomposite usb_f_fs usb_storage
# The FAT file system that one of its tests mounts from the bridge's disk.
"$scripts/pick-modules.sh" "$kernel" "$root/lib/modules/kestrow" usb-mount.order vfat nls_cp437 nls_ascii
for p in "$@"; do
  install -m 755 "$p" "$root/bin/"
done
# smartctl, the oracle for the drives the kernel reaches, with the shared
# libraries it needs (Debian builds it dynamically).
if smartctl=$(command -v smartctl); then
  install -m 755 "$smartctl" "$root/bin/"
  for lib in $(ldd "$smartctl" | awk '$2 == "=>" { print $3 } $1 ~ /^\// { print $1 }'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
fi
# smartmontools' drive database, from which kestrow chooses a USB bridge's
# pass-through, where the boot image has it too.
drivedb=/usr/share/smartmontools/drivedb.h
if [ -f "$drivedb" ]; then
  mkdir -p "$root$(dirname "$drivedb")"
  cp "$drivedb" "$root$drivedb"
fi
echo 'root:x:0:0:root:/root:/bin/sh' > "$root/etc/passwd"
echo 'user:x:1000:1000:user:/work:/bin/sh' >> "$root/etc/passwd"
printf 'root:x:0:\nuser:x:1000:\n' > "$root/etc/group"
mkdir -p "$(dirname "$out")"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) > "$out.tmp"
mv "$out.tmp" "$out"
