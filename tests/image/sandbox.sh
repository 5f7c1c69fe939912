#!/bin/sh
# sandbox.sh ROOT COMMAND: runs COMMAND with busybox's sh chrooted into
# ROOT, a root folder laid out as the boot image's (fake_pc.cpp lays it
# out), in mount, network and process namespaces of its own: every mount
# made in it goes when it ends and none reaches this machine's, nothing it
# sends reaches a network, and every process it starts (syslogd) ends with
# it. In it, /usr is this
# machine's, read-only, for kestrow-sim's libraries; the kernel's proc is
# /.proc, which ROOT's own /proc links to for self and mounts; /dev/null is
# the real one; /dev/kmsg and /dev/ttyS0 take lines as the kernel log and
# a serial port do, each write gathered in order in /stub/kmsg and
# /stub/ttyS0;
# each /parts/NAME with a NAME.kib beside it is a tmpfs of that many KiB,
# filled from NAME.init and copied to NAME.after at the end. The command
# runs without the right to load or unload a module, should a script reach
# busybox's own insmod or rmmod past the stubs. Exits with COMMAND's exit
# code; 77 when not run as root.
set -eu
[ "$(id -u)" -eq 0 ] || { echo "sandbox.sh: the sandbox needs root (mount namespaces, chroot)" >&2; exit 77; }
exec unshare --mount --net --pid --fork --propagation private sh -eu -c '
root=$1 command=$2
mount --rbind /usr "$root/usr"
mount -o remount,bind,ro "$root/usr"
mount -t proc proc "$root/.proc"
mount --bind /dev/null "$root/dev/null"
for size in "$root"/parts/*.kib; do
  [ -e "$size" ] || continue
  part=${size%.kib}
  mount -t tmpfs -o "size=$(cat "$size")k" stick "$part"
  cp -a "$part.init/." "$part/"
done
# Each device a FIFO that its reader holds open for writing too, so that
# no write ever finds it without a reader.
for device in kmsg ttyS0; do
  rm -f "$root/dev/$device"
  mkfifo "$root/dev/$device"
  : > "$root/stub/$device"
  (exec 3<>"$root/dev/$device"; exec cat <&3 >> "$root/stub/$device") &
done
code=0
# LeakSanitizer, in a sanitized build, needs /proc/PID/task, which this
# /proc does not have: it is left off here (the suites of the programs
# themselves look for leaks).
setpriv --bounding-set -sys_module chroot "$root" /bin/env -i PATH=/bin HOME=/root TERM=linux \
  ASAN_OPTIONS=detect_leaks=0 /bin/sh -c "$command" ||
  code=$?
# Once a mark written last is through, all before it is.
for device in kmsg ttyS0; do
  echo "sandbox: end" > "$root/dev/$device"
  n=0
  until [ "$(tail -n 1 "$root/stub/$device")" = "sandbox: end" ] || [ $n -ge 500 ]; do n=$((n + 1)); sleep 0.01; done
  sed -i "\$d" "$root/stub/$device"
done
for size in "$root"/parts/*.kib; do
  [ -e "$size" ] || continue
  part=${size%.kib}
  mkdir -p "$part.after"
  cp -a "$part/." "$part.after/"
done
exit $code
' sandbox "$@"
