#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kestrow needs.
# As root it runs apt-get itself; otherwise it prints the line to run.
#   install-deps.sh          everything `make check` needs
#   install-deps.sh build    only what building the programs needs (`make demo`)
set -euo pipefail

packages=(
  g++ cmake make
  libgtest-dev nlohmann-json3-dev
)
if [ "${1:-all}" != build ]; then
  packages+=(
    clang libclang-rt-14-dev
    qemu-system-x86 busybox-static cpio tmux
    strace
    python3
  )
fi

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
