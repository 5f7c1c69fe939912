#!/usr/bin/env bash
# Checks that the boot image's UEFI chain carries the signatures Secure
# Boot asks for, so that a change of Debian's packages cannot ship an image
# that the firmware turns away: shim signed by Microsoft's third-party UEFI
# CA (in the firmware of most PCs), GRUB and the kernel by Debian's Secure
# Boot CA (whose key shim carries).
# Usage: check-signatures.sh SHIM GRUB KERNEL
set -euo pipefail

microsoft_uefi_ca="Microsoft Corporation UEFI CA 2011"
debian_ca="Debian Secure Boot CA"

# The CNs of the CAs that signed file, one a line.
issuers() {
  sbverify --list "$1" 2>/dev/null |
    awk '/^image signature issuers:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^ - / { sub(/.*CN=/, ""); print }'
}

command -v sbverify >/dev/null || { echo "build-image: sbverify is missing (install sbsigntool)" >&2; exit 1; }

status=0
check() {
  local file=$1 ca=$2
  if ! issuers "$file" | grep -qxF "$ca"; then
    echo "build-image: $file carries no signature by \"$ca\" (sbverify --list), so Secure Boot would refuse it; check the package it came from" >&2
    status=1
  fi
}
check "$1" "$microsoft_uefi_ca"
check "$2" "$debian_ca"
check "$3" "$debian_ca"
exit $status
