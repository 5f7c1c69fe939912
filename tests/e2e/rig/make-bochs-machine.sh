#!/usr/bin/env bash
# Prepares a Bochs PC for the test guest: an ISOLINUX CD image with the
# kernel and initramfs, three blank hard disks, the bochsrc and the line that
# starts Bochs.
# Usage: make-bochs-machine.sh DIR VMLINUZ INITRD SERIAL_TTY
#   ata0 (1F0h/3F6h)  master and slave disks
#   ata1 (170h/376h)  the CD the guest boots from
#   ata2 (100h/108h)  one disk, IRQ 3 (IRQ 11 conflicts in Bochs's PC)
# The guest's serial console is COM1 on SERIAL_TTY. Bochs names the disks'
# serials itself: BXHD000 + channel + unit, counted from 1.
set -euo pipefail

dir=$1 vmlinuz=$2 initrd=$3 tty=$4
isolinux=/usr/lib/ISOLINUX/isolinux.bin
ldlinux=/usr/lib/syslinux/modules/bios/ldlinux.c32
for f in "$isolinux" "$ldlinux" /usr/share/bochs/BIOS-bochs-latest /usr/share/vgabios/vgabios.bin; do
  [ -f "$f" ] || { echo "make-bochs-machine: $f is missing (install isolinux, syslinux-common, bochsbios, vgabios)" >&2; exit 1; }
done

rm -rf "$dir"
mkdir -p "$dir/iso/isolinux"
cp "$isolinux" "$ldlinux" "$dir/iso/isolinux/"
cp "$vmlinuz" "$dir/iso/vmlinuz"
cp "$initrd" "$dir/iso/initrd.gz"
cat > "$dir/iso/isolinux/isolinux.cfg" <<CFG
DEFAULT guest
PROMPT 0
TIMEOUT 0
LABEL guest
  KERNEL /vmlinuz
  APPEND initrd=/initrd.gz console=ttyS0,115200 quiet panic=-1
CFG
xorriso -as mkisofs -quiet -o "$dir/guest.iso" -b isolinux/isolinux.bin -c isolinux/boot.cat \
  -no-emul-boot -boot-load-size 4 -boot-info-table "$dir/iso"

# 20 cylinders of 16 heads and 63 sectors: a size whose geometry Bochs
# derives by itself.
for d in d0 d1 d3; do truncate -s $((20 * 16 * 63 * 512)) "$dir/$d.img"; done

# Guest time runs with the instructions executed (sync=none): at 50 million
# instructions a guest second, a time-out costs a third of what a faster
# CPU model would make it cost, and the probe's waits stay short on a
# loaded host.
cat > "$dir/bochsrc" <<RC
megs: 256
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
cpu: model=corei7_sandy_bridge_2600k, ips=50000000
clock: sync=none, time0=local
ata0: enabled=1, ioaddr1=0x1f0, ioaddr2=0x3f0, irq=14
ata0-master: type=disk, path="$dir/d0.img", mode=flat, model="KESTROW BOCHS MASTER"
ata0-slave: type=disk, path="$dir/d1.img", mode=flat, model="KESTROW BOCHS SLAVE"
ata1: enabled=1, ioaddr1=0x170, ioaddr2=0x370, irq=15
ata1-master: type=cdrom, path="$dir/guest.iso", status=inserted
ata2: enabled=1, ioaddr1=0x100, ioaddr2=0x108, irq=3
ata2-master: type=disk, path="$dir/d3.img", mode=flat, model="KESTROW BOCHS 100H"
boot: cdrom
com1: enabled=1, mode=term, dev=$tty
display_library: term
log: $dir/bochs.log
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
RC
# Bochs starts in its debugger: "c" continues.
echo c > "$dir/debugger.rc"
# A guest left behind by a killed run gives up after half an hour.
echo "exec timeout 1800 bochs -q -unlock -f '$dir/bochsrc' -rc '$dir/debugger.rc'" > "$dir/bochs.sh"
