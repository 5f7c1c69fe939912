#!/usr/bin/env bash
# image/make-iso.sh against a stand-in grub-mkrescue put first on PATH,
# which writes what each case asks and ends with its exit status: the image
# appears only when grub-mkrescue succeeded and wrote one, a failure leaves
# no image and no half-written file and says so, and grep's 1 (every line
# of grub-mkrescue's filtered out) is no failure.
# Usage: make_iso_test.sh IMAGE_DIR
set -uo pipefail

make_iso=$1/make-iso.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/folder"
# The stand-in: FAKE_BYTES bytes to the -o file (none when empty),
# FAKE_LINES on standard error, exit status FAKE_STATUS.
cat > "$work/bin/grub-mkrescue" <<'FAKE'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  [ "$1" = -o ] && out=$2
  shift
done
[ -n "$FAKE_BYTES" ] && head -c "$FAKE_BYTES" /dev/zero > "$out"
printf '%b' "$FAKE_LINES" >&2
exit "$FAKE_STATUS"
FAKE
chmod 755 "$work/bin/grub-mkrescue"

passed=0 failed=0
rockridge='xorriso 1.5.6 : RockRidge filesystem manipulator, libburnia project.\n\n'

# check NAME STATUS BYTES LINES WANT_EXIT WANT_SIZE WANT_ERR: the stand-in run
# with STATUS, BYTES and LINES; make-iso.sh must end with WANT_EXIT, leave an
# image of WANT_SIZE bytes (none when empty), nothing else, and write
# exactly WANT_ERR on standard error.
check() {
  local name=$1 out=$work/kestrow.iso err problems=
  rm -f "$work"/kestrow.iso*
  err=$(PATH=$work/bin:$PATH FAKE_STATUS=$2 FAKE_BYTES=$3 FAKE_LINES=$4 "$make_iso" "$work/folder" "$out" 2>&1)
  local code=$?
  [ "$code" -eq "$5" ] || problems+=" exit status $code, not $5;"
  if [ -n "$6" ]; then
    [ "$(stat -c %s "$out" 2>/dev/null)" = "$6" ] || problems+=" no image of $6 bytes;"
  else
    [ ! -e "$out" ] || problems+=" an image was left;"
  fi
  [ ! -e "$out.tmp" ] || problems+=" the half-written file was left;"
  [ "$err" = "$(printf '%b' "$7")" ] || problems+=" standard error was \"$err\";"
  if [ -z "$problems" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name:$problems"
  fi
}

check "success, its notice filtered out (grep's 1)" 0 4096 "$rockridge" 0 4096 ""
check "success with a warning, passed on" 0 4096 "${rockridge}grub-mkrescue: warning: no EFI image.\n" 0 4096 \
  "grub-mkrescue: warning: no EFI image."
check "a failure after half an image" 1 2048 "xorriso : FAILURE : Cannot write\n" 1 "" \
  "xorriso : FAILURE : Cannot write\nbuild-image: grub-mkrescue failed with exit status 1: no image made"
check "a failure that wrote nothing" 5 "" "" 1 "" "build-image: grub-mkrescue failed with exit status 5: no image made"
check "success that wrote no image" 0 "" "" 1 "" "build-image: grub-mkrescue wrote no image: no image made"
check "success that wrote an empty file" 0 0 "" 1 "" "build-image: grub-mkrescue wrote no image: no image made"

echo "make-iso: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
