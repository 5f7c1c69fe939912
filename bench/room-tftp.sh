#!/usr/bin/env bash
# A room of PCs fetching the network boot's kernel and initramfs from
# dnsmasq's TFTP server at once: CLIENTS clients (busybox tftp, in the
# block size iPXE asks for), each fetching vmlinuz and then initrd.img as a
# PC does, once with dnsmasq's default limit of concurrent transfers and
# once with the manual's tftp-max. Prints for each how many fetched both
# files whole and when the last one finished.
# The server and the clients stand in network namespaces of this script's
# own (unshare), which end with it, as do dnsmasq and the clients.
# Usage: bench/room-tftp.sh [BUILD [CLIENTS]]  (as root, after make netboot)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
clients=${2:-200}
netboot=$build/netboot
[ -f "$netboot/vmlinuz" ] || { echo "room-tftp: no $netboot/vmlinuz (make netboot builds it)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "room-tftp: network namespaces need root" >&2; exit 1; }
if [ "${ROOM_TFTP_INSIDE:-}" != 1 ]; then
  ROOM_TFTP_INSIDE=1 exec unshare --net --mount --propagation private -- "$0" "$build" "$clients"
fi

# The limit the manual's lines set (image/netboot-dnsmasq.md).
manual_max=$(sed -n 's/^tftp-max=\([0-9]*\)$/\1/p' "$(dirname "$0")/../image/netboot-dnsmasq.md" | head -n 1)
[ -n "$manual_max" ] || { echo "room-tftp: image/netboot-dnsmasq.md sets no tftp-max" >&2; exit 1; }
# How often a client asks for a file before it gives up.
tries=3

work=$(mktemp -d "$build/room-tftp.XXXXXX")
dnsmasq_pid=
cleanup() {
  [ -z "$dnsmasq_pid" ] || kill "$dnsmasq_pid" 2>/dev/null || true
  ip netns del room-tftp-server 2>/dev/null || true
  umount /run/netns 2>/dev/null || true
  [ -n "${ROOM_TFTP_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p /run/netns
mount -t tmpfs room-tftp /run/netns
ip link set lo up
ip netns add room-tftp-server
ip link add eth1 type veth peer name clients
ip link set eth1 netns room-tftp-server
ip -n room-tftp-server link set lo up
ip -n room-tftp-server link set eth1 up
ip -n room-tftp-server addr add 192.168.77.1/24 dev eth1
ip link set clients up
ip addr add 192.168.77.2/24 dev clients

size_kernel=$(stat -c %s "$netboot/vmlinuz")
size_initrd=$(stat -c %s "$netboot/initrd.img")
total_mb=$(( (size_kernel + size_initrd) / 100000 ))

# fetch FILE LOCAL SIZE ROUND: a PC's fetch of one file, asked again after
# busybox's tftp gives up (about 15 s without an answer), as a PC's
# firmware asks again, up to `tries` times; each retry is counted.
fetch() {
  local try
  for try in $(seq "$tries"); do
    [ "$try" = 1 ] || echo "$2" >> "$4/retried"
    busybox tftp -g -b 1432 -r "$1" -l "$2" 192.168.77.1 2>/dev/null && [ "$(stat -c %s "$2")" = "$3" ] && return 0
  done
  return 1
}

# room LIMIT_LINE: one round of CLIENTS clients against a fresh dnsmasq.
room() {
  local limit=$1 round=$work/round-${1:-default}
  rm -rf "$round"
  mkdir -p "$round/files"
  printf '%s\n' "interface=eth1" "bind-interfaces" "port=0" "enable-tftp" "tftp-root=$netboot" $limit > "$round/dnsmasq.conf"
  ip netns exec room-tftp-server dnsmasq -k --conf-file="$round/dnsmasq.conf" --pid-file="$round/dnsmasq.pid" \
    --log-facility="$round/dnsmasq.log" --no-resolv --no-hosts &
  dnsmasq_pid=$!
  sleep 1
  local start end
  start=$(date +%s.%N)
  for i in $(seq "$clients"); do
    (
      cd "$round/files"
      fetch vmlinuz "k$i" "$size_kernel" "$round" && fetch initrd.img "i$i" "$size_initrd" "$round" &&
        echo "$(date +%s.%N)" >> "$round/whole"
    ) &
  done
  # A client that gave up ends with a failure of its own.
  wait $(jobs -p | grep -v "^$dnsmasq_pid$") || true
  kill "$dnsmasq_pid"
  wait "$dnsmasq_pid" 2>/dev/null || true
  dnsmasq_pid=
  local whole=0 last=none retried=0
  [ -f "$round/retried" ] && retried=$(wc -l < "$round/retried")
  if [ -f "$round/whole" ]; then
    whole=$(wc -l < "$round/whole")
    last=$(sort -n "$round/whole" | tail -n 1 | awk -v s="$start" '{ printf "%.1f s", $1 - s }')
  fi
  printf '%-22s %d of %d clients fetched both files whole, the last %s after the start; %d fetches asked again\n' \
    "${limit:-default tftp-max}:" "$whole" "$clients" "$last" "$retried"
}

echo "room-tftp: $clients clients, each fetching vmlinuz and initrd.img ($((total_mb / 10)).$((total_mb % 10)) MB) at once"
room ""
room "tftp-max=$manual_max"
