#!/usr/bin/env bash
# Fetches the kernel that Debian's linux-image-amd64 depends on and takes
# from it the boot image and the ATA driver modules with their dependencies.
# Usage: fetch-kernel.sh CACHE_DIR
# Leaves CACHE_DIR/kernel/{vmlinuz,modules/*.ko,modules.order}; does nothing
# when they are already there.
set -euo pipefail

cache=$1
out=$cache/kernel
[ -f "$out/vmlinuz" ] && [ -f "$out/modules.order" ] && exit 0

# The ATA drivers the guard test loads, the disk driver that lets the guest
# read a sector afterwards, and the checksum providers the disk driver asks
# the crypto layer for at load time.
roots=(crct10dif_generic crc64_rocksoft_generic ata_piix sd_mod pata_legacy)

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }'
}

pkg=$(kernel_package || true)
if [ -z "$pkg" ]; then
  apt-get update -qq
  pkg=$(kernel_package)
fi
[ -n "$pkg" ] || { echo "fetch-kernel: apt-cache knows no package behind linux-image-amd64" >&2; exit 1; }

mkdir -p "$cache"
work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
(cd "$work" && apt-get download -q "$pkg" 2>&1 | grep -v 'unsandboxed' >&2 || true)
deb=$(ls "$work"/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "fetch-kernel: apt-get download $pkg brought nothing" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/x"

moddir=$(ls -d "$work"/x/lib/modules/* | head -n1)
stage=$work/kernel
mkdir -p "$stage/modules"
cp "$work"/x/boot/vmlinuz-* "$stage/vmlinuz"

find_module() {
  local name=$1 alt
  alt=$(echo "$name" | tr '_-' '-_')
  find "$moddir" \( -name "$name.ko" -o -name "$alt.ko" \) -print -quit
}

# Loading order: every module after the modules it depends on (the
# "depends=" field of its .modinfo section).
declare -A seen=()
order=()
visit() {
  local name=$1 file deps d
  [ -n "${seen[$name]:-}" ] && return
  seen[$name]=1
  file=$(find_module "$name")
  [ -n "$file" ] || { echo "fetch-kernel: module $name is not in $pkg" >&2; exit 1; }
  deps=$(tr '\0' '\n' < "$file" | sed -n 's/^depends=//p' | head -n1)
  for d in ${deps//,/ }; do visit "$d"; done
  cp "$file" "$stage/modules/"
  order+=("$(basename "$file")")
}
for r in "${roots[@]}"; do visit "$r"; done
printf '%s\n' "${order[@]}" > "$stage/modules.order"
echo "$pkg" > "$stage/package"

rm -rf "$out"
mv "$stage" "$out"
