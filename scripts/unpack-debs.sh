#!/usr/bin/env bash
# Downloads Debian packages (the versions apt-cache offers) and unpacks
# their files into a folder, without installing them: none of their
# maintainer scripts runs, so this machine is left as it was. Prints each
# package's name and version, one a line.
# Usage: unpack-debs.sh DIR PACKAGE...
set -euo pipefail

dir=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/unpack-debs.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt-get download writes as the user _apt where it can.
chmod 755 "$work"
(cd "$work" && apt-get download -q "$@" 2>&1 | grep -v 'unsandboxed' >&2 || true)
mkdir -p "$dir"
for p in "$@"; do
  deb=$(ls "$work/${p}_"*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || { echo "unpack-debs: apt-get download $p brought nothing (apt-get update may help)" >&2; exit 1; }
  dpkg-deb -x "$deb" "$dir"
  dpkg-deb -f "$deb" Package Version | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $2 } END { print "" }'
done
