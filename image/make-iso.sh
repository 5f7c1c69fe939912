#!/usr/bin/env bash
# Makes the boot image OUT from the folder FOLDER with grub-mkrescue: BIOS
# through GRUB's own PC image, with only the boot loader modules the one
# entry needs (no fonts, themes or translations), UEFI through FOLDER's
# efi.img as the El Torito UEFI boot image and the stick's EFI partition.
# grub-mkrescue's lines go to standard error, but for xorriso's RockRidge
# notice and blank lines. OUT appears only when grub-mkrescue succeeded and
# wrote an image: a failure leaves no OUT and no half-written file.
# Usage: make-iso.sh FOLDER OUT
set -euo pipefail

folder=$1 out=$2
part=$out.tmp
rm -f "$part"

fail() {
  rm -f "$part"
  echo "build-image: $1: no image made" >&2
  exit 1
}

set +e
grub-mkrescue --quiet -d /usr/lib/grub/i386-pc -o "$part" --locales= --fonts= --themes= \
  "$folder" -volid KESTROW \
  -eltorito-alt-boot -e efi.img -no-emul-boot -efi-boot-part --efi-boot-image 2>&1 |
  grep -v -e "^xorriso .* : RockRidge" -e "^$" >&2
status=("${PIPESTATUS[@]}")
set -e
[ "${status[0]}" -eq 0 ] || fail "grub-mkrescue failed with exit status ${status[0]}"
# grep's 1 says it let no line through, which is no failure.
[ "${status[1]}" -le 1 ] || fail "the filter of grub-mkrescue's output failed with exit status ${status[1]}"
[ -s "$part" ] || fail "grub-mkrescue wrote no image"
mv "$part" "$out"
