#!/usr/bin/env bash
# The Debian package as a user meets it: lintian accepts it (no error, no
# warning), dpkg installs it on this machine, the programs and manual pages
# are where a user looks for them, and removing it leaves none of its files.
#   check-deb.sh kestrow_1.0_amd64.deb
# Needs root for dpkg; without root it says so and exits 77 (skipped).
set -euo pipefail

deb=$1
nobody=65534

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  echo "check-deb: installing a package needs root; skipped" >&2
  exit 77
fi
if dpkg-query -W -f='${Status}' kestrow 2>/dev/null | grep -q 'installed'; then
  fail "a kestrow package is installed already; remove it (dpkg -r kestrow) before this test"
fi

echo "check-deb: lintian"
# As nobody, from a copy nobody can read: lintian unpacks what it is given
# and needs no privilege. It starts in that copy's folder too, since the
# build tree may lie in a folder only root may enter (mktemp -d).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$deb" "$scratch/"
(cd "$scratch" && setpriv --reuid=$nobody --regid=$nobody --clear-groups -- \
  env HOME="$scratch" lintian --fail-on error,warning "$scratch/$(basename "$deb")") ||
  fail "lintian reports errors or warnings"

echo "check-deb: dpkg -i"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
trap 'dpkg --purge kestrow >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
dpkg -i "$deb" >/dev/null
for f in $files; do
  [ -e "$f" ] || fail "dpkg did not install $f (a path-exclude in /etc/dpkg/dpkg.cfg.d?)"
done

# The live programs as nobody: --version touches nothing, and an
# unprivileged user could not reach a port if it did.
version=$(setpriv --reuid=$nobody --regid=$nobody --clear-groups -- kestrow --version)
[ "$version" = "kestrow 1.0" ] || fail "kestrow --version printed '$version'"
[ "$(command -v kestrow)" = /usr/sbin/kestrow ] || fail "kestrow is not /usr/sbin/kestrow"
for program in /usr/sbin/kestrow-replay /usr/sbin/kestrow-capture /usr/bin/kestrow-sim /usr/bin/kestrow-capture-sim \
  /usr/bin/kestrow-room; do
  [ -x "$program" ] || fail "$program is missing"
done

dialogue=$(printf '1\r1' | kestrow-sim --virtual-clock) || fail "kestrow-sim ended with $?"
case "$dialogue" in
  *"Switching successfull."*) ;;
  *) fail "kestrow-sim's dialogue did not switch: $dialogue" ;;
esac

# kestrow-room on a collector's file, as the user nobody: one PC whose run
# went well.
room_log="$scratch/52:54:00:00:00:01.log"
printf '%s\n' \
  'Dec 25 13:30:43 pc1 kestrow: mac=52:54:00:00:00:01 msg=1/2 drive=sda outcome=switched' \
  'Dec 25 13:30:44 pc1 kestrow: mac=52:54:00:00:00:01 msg=2/2 run=end listed=1 worked=1 exit=0' >"$room_log"
chmod 644 "$room_log"
room=$(setpriv --reuid=$nobody --regid=$nobody --clear-groups -- kestrow-room "$room_log") ||
  fail "kestrow-room ended with $? on a room that went well: $room"
case "$room" in
  "52:54:00:00:00:01 | sda switched | listed 1, worked 1, exit 0 | last heard Dec 25 13:30:44"*) ;;
  *) fail "kestrow-room printed: $room" ;;
esac

for page in kestrow:8 kestrow-replay:8 kestrow-capture:8 kestrow-sim:1 kestrow-capture-sim:1 kestrow-room:1 \
  kestrow-machine:5; do
  name=${page%:*} section=${page#*:}
  where=$(man -w "$section" "$name") || fail "man -w $section $name finds nothing"
  [ "$where" = "/usr/share/man/man$section/$name.$section.gz" ] || fail "man -w $name gives $where"
done
[ -f /usr/share/doc/kestrow/README.md ] || fail "no README in /usr/share/doc/kestrow"
[ -f /usr/share/doc/kestrow/doc/boot-image.md ] || fail "no manual pages in /usr/share/doc/kestrow/doc"
[ -f /usr/share/doc/kestrow/doc/kestrow-json.schema.json ] ||
  fail "no JSON schema beside the manual's pages in /usr/share/doc/kestrow/doc"

echo "check-deb: dpkg --purge"
dpkg --purge kestrow >/dev/null
trap 'rm -rf "$scratch"' EXIT
! dpkg-query -W kestrow >/dev/null 2>&1 || fail "dpkg still knows kestrow after the purge"
for f in $files; do
  [ ! -e "$f" ] || fail "$f is left after the purge"
done
[ ! -e /usr/share/doc/kestrow ] || fail "/usr/share/doc/kestrow is left after the purge"
echo "check-deb: the package installs, runs and goes away cleanly"
