#!/usr/bin/env bash
# Fetches the kernel that Debian's linux-image-amd64 depends on, once, for
# the test guest and the boot image alike.
# Usage: fetch-kernel.sh KERNEL_DIR
# Leaves KERNEL_DIR/vmlinuz, KERNEL_DIR/modules (the package's module tree)
# and KERNEL_DIR/package (its name); does nothing when they are there.
# Runs that share KERNEL_DIR wait for each other.
set -euo pipefail

out=$1
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
[ -f "$out/package" ] && exit 0

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }'
}

pkg=$(kernel_package || true)
if [ -z "$pkg" ]; then
  apt-get update -qq
  pkg=$(kernel_package)
fi
[ -n "$pkg" ] || { echo "fetch-kernel: apt-cache knows no package behind linux-image-amd64" >&2; exit 1; }

work=$(mktemp -d "$out.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$(dirname "$0")/unpack-debs.sh" "$work/x" "$pkg" >/dev/null

stage=$work/kernel
mkdir -p "$stage"
cp "$work"/x/boot/vmlinuz-* "$stage/vmlinuz"
mv "$(ls -d "$work"/x/lib/modules/* | head -n1)" "$stage/modules"
echo "$pkg" > "$stage/package"

rm -rf "$out"
mv "$stage" "$out"
