#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kestrow needs.
# As root it runs apt-get itself; otherwise it prints the line to run.
#   install-deps.sh          everything `make check` needs
#   install-deps.sh build    only what building the programs needs (`make demo`)
#   install-deps.sh image    the programs and the boot image (`make image`)
set -euo pipefail

packages=(
  g++ cmake make
  libgtest-dev nlohmann-json3-dev
)
# The boot image: busybox and the kernel's modules in an initramfs, GRUB for
# BIOS and UEFI made into a hybrid ISO image (grub-mkrescue needs xorriso,
# and mtools for the UEFI boot partition).
image_packages=(
  busybox-static cpio xz-utils
  grub-common grub-pc-bin grub-efi-amd64-bin xorriso mtools
)
case "${1:-all}" in
  build) ;;
  image) packages+=("${image_packages[@]}") ;;
  *)
    packages+=(
      "${image_packages[@]}"
      clang clang-tidy libclang-rt-14-dev
      qemu-system-x86 ovmf tmux dosfstools
      strace groff-base man-db dpkg-dev lintian
      bochs bochsbios vgabios bochs-term isolinux syslinux-common
      python3
      # the command-line mode's JSON document checked against its schema
      python3-jsonschema
    )
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
