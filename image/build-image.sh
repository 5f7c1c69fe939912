#!/usr/bin/env bash
# Builds the Kestrow boot image: Debian's kernel and a busybox initramfs
# with the static programs, the init, the menu and the USB and disk
# drivers, made into one hybrid ISO image that boots from a CD or a USB
# stick, on BIOS (GRUB, by grub-mkrescue) and on UEFI (Debian's signed shim
# and GRUB, Secure Boot on or off).
# Usage: build-image.sh BUILD_DIR  (the programs in BUILD_DIR/bin; writes
# BUILD_DIR/kestrow.iso and fetches the kernel into BUILD_DIR/kernel,
# smartmontools' drive database into BUILD_DIR/drivedb)
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../scripts
kernel=$build/kernel
drivedb=$build/drivedb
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
# smartmontools' drive database as Debian's package ships it: the copy of
# smartctl's built-in table from which kestrow chooses a USB disk's
# pass-through protocol.
"$scripts/fetch-deb-files.sh" "$drivedb" smartmontools /usr/share/smartmontools/drivedb.h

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
install -m 755 "$here/menu" "$here/capture-to-stick" "$here/load-modules" "$here/settle-usb-storage" "$root/bin/"
install -m 755 "$here/unattended" "$here/network-up" "$here/udhcpc-script" \
  "$here/report-to-stick" "$root/bin/"
install -D -m 644 "$here/usb-stick" "$root/lib/kestrow/usb-stick"
install -D -m 644 "$here/common" "$root/lib/kestrow/common"
# The programs without their symbols and debug information: half the size,
# and the boot loader reads every byte of the image from a slow CD.
for p in kestrow kestrow-capture kestrow-replay; do
  strip -o "$root/bin/$p" "$build/bin/$p"
done
# smartmontools' drive database, where Debian's package puts it and
# Kestrow looks for it: each USB disk's pass-through protocol comes from it.
install -D -m 644 "$drivedb/drivedb.h" "$root/usr/share/smartmontools/drivedb.h"
echo 'root:x:0:0:root:/root:/bin/sh' > "$root/etc/passwd"
echo 'root:x:0:' > "$root/etc/group"

# A USB keyboard's drivers, loaded at start (the PS/2 keyboard is built
# into the kernel); EHCI before its companion controllers.
modules=$root/lib/modules/kestrow
"$scripts/pick-modules.sh" "$kernel" "$modules" keyboard \
  ehci_pci ohci_pci uhci_hcd xhci_pci usbhid hid_generic
# The disks Kestrow reaches through the kernel, loaded at start: SATA
# controllers in AHCI mode and drives in USB docks (usb_storage leaves a
# device that speaks UAS, USB Attached SCSI, to the uas driver, and the
# Cypress bridges 04b4:6830, 04b4:6831 and 14cd:6116 of bcdDevice 0150h
# to 0160h to ums_cypress, which translates SAT's pass-through for them),
# with the disk driver and the checksum providers it asks for. No IDE
# driver: the IDE channels stay free for the port way.
"$scripts/pick-modules.sh" "$kernel" "$modules" storage \
  crct10dif_generic crc64_rocksoft_generic sd_mod ahci usb_storage ums_cypress uas
# The USB stick for a capture, loaded for it and unloaded after: FAT with
# the code pages its names are read in.
"$scripts/pick-modules.sh" "$kernel" "$modules" capture vfat nls_cp437 nls_ascii
# Under Secure Boot, whose lockdown closes every I/O port (init loads them
# then), libata's drivers for IDE controllers on PCI: ata_piix and the pata
# drivers before ata_generic, which takes what no other driver claims. Left
# out: pata_legacy, which probes fixed ISA ports blindly, and pata_pcmcia.
"$scripts/pick-modules.sh" "$kernel" "$modules" locked-down \
  ata_piix \
  pata_ali pata_amd pata_artop pata_atiixp pata_atp867x pata_cmd64x pata_efar pata_hpt366 pata_hpt37x \
  pata_it8213 pata_it821x pata_jmicron pata_marvell pata_mpiix pata_netcell pata_ninja32 pata_ns87410 \
  pata_ns87415 pata_oldpiix pata_pdc2027x pata_pdc202xx_old pata_piccolo pata_rdc pata_rz1000 pata_sch \
  pata_serverworks pata_sil680 pata_sis pata_triflex pata_via ata_generic

# The wired NICs of most PCs, for an unattended run's report to a syslog
# collector, loaded only when one is named: Intel's (e1000, e1000e, igb),
# Realtek's with its PHY driver, Broadcom's, and QEMU's and other virtual
# machines' virtio NIC on its PCI transport. No firmware packages: most of
# these chips run without, and a PC booted from the network has nowhere
# to fetch firmware from.
"$scripts/pick-modules.sh" "$kernel" "$modules" network \
  e1000 e1000e igb realtek r8169 tg3 virtio_pci virtio_net

iso=$stage/iso
mkdir -p "$iso/boot/grub"
cp "$kernel/vmlinuz" "$iso/boot/vmlinuz"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0 | xz -9 --check=crc32) > "$iso/boot/initrd.img"
cp "$here/grub.cfg" "$iso/boot/grub/grub.cfg"

# UEFI boots through Debian's signed chain, with Secure Boot on or off:
# the firmware starts shim as EFI/BOOT/BOOTX64.EFI (the name it looks for
# on a removable medium), shim the signed GRUB beside it, GRUB the signed
# kernel. The signed GRUB's own early configuration looks on every device
# for /.disk/info, takes that device as its root and sources
# /boot/grub/grub.cfg there. Under Secure Boot it loads no module from the
# medium, so grub.cfg uses only what the signed image holds.
signed=$build/signed-boot
"$scripts/fetch-signed-boot.sh" "$signed"
"$here/check-signatures.sh" "$signed/shimx64.efi" "$signed/grubx64.efi" "$iso/boot/vmlinuz"
mkdir -p "$iso/.disk"
echo "Kestrow boot image" > "$iso/.disk/info"
# The EFI system partition: one FAT image that is the CD's El Torito UEFI
# boot image and the stick's partition alike, with room for its FAT.
esp=$iso/efi.img
esp_kib=$(( ($(stat -c %s "$signed/shimx64.efi") + $(stat -c %s "$signed/grubx64.efi")) / 1024 + 256 ))
mformat -i "$esp" -C -T $((esp_kib * 2)) -h 16 -s 32 -v KESTROW_EFI ::
mmd -i "$esp" ::/EFI ::/EFI/BOOT
mcopy -i "$esp" "$signed/shimx64.efi" ::/EFI/BOOT/BOOTX64.EFI
mcopy -i "$esp" "$signed/grubx64.efi" ::/EFI/BOOT/grubx64.efi

# The image itself, BIOS and UEFI, by grub-mkrescue.
"$here/make-iso.sh" "$iso" "$out"
echo "build-image: $out, $(($(stat -c %s "$out") / 1024)) KiB"
