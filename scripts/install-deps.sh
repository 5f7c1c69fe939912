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
# BIOS made into a hybrid ISO image (grub-mkrescue needs xorriso), mtools
# for the UEFI boot partition, and sbsigntool's sbverify to check that the
# UEFI boot files carry their Secure Boot signatures. Those files, Debian's
# signed shim and GRUB (shim-signed, grub-efi-amd64-signed), are fetched
# and unpacked, not installed, as the kernel is: shim-signed's own scripts
# would run grub-install on this machine's EFI system partition. The
# network boot's iPXE (ipxe) is fetched and unpacked the same way.
image_packages=(
  busybox-static cpio xz-utils
  grub-common grub-pc-bin xorriso mtools sbsigntool
)
# The sanitizers' and libFuzzer's runtime comes in a package named for
# clang's major version: the installed clang's, or else the one Debian's
# clang package stands for.
clang_runtime() {
  local major=""
  if command -v clang >/dev/null 2>&1; then
    major=$(clang -dumpversion | cut -d. -f1)
  else
    major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  fi
  if [ -z "$major" ]; then
    echo "install-deps: cannot tell which clang Debian offers: run apt-get update, then this again" >&2
    exit 1
  fi
  echo "libclang-rt-$major-dev"
}

case "${1:-all}" in
  build) ;;
  image) packages+=("${image_packages[@]}") ;;
  *)
    clang_runtime=$(clang_runtime)
    packages+=(
      "${image_packages[@]}"
      clang clang-tidy "$clang_runtime"
      qemu-system-x86 ovmf tmux dosfstools
      strace groff-base man-db dpkg-dev lintian
      bochs bochsbios vgabios bochs-term isolinux syslinux-common
      python3
      # the command-line mode's JSON document checked against its schema
      python3-jsonschema
      # QEMU's NICs' own PXE firmware, for the network boot's test
      ipxe-qemu
      # smartctl, the QEMU guest's oracle for the drives the kernel reaches;
      # its drive database (/usr/share/smartmontools/drivedb.h), which the
      # USB bridge choice's tests read whole
      smartmontools
      # a browser without a screen, to render kestrow-room's page and read
      # back its document and a screenshot
      chromium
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
