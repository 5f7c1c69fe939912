#!/usr/bin/env bash
# Copies kernel modules and every module they depend on out of a fetched
# kernel, and lists them in loading order: each after the modules it needs
# (the "depends=" field of its .modinfo section).
# Usage: pick-modules.sh KERNEL_DIR OUT_DIR LIST_NAME MODULE...
# Leaves the .ko files in OUT_DIR and their names, one a line, in
# OUT_DIR/LIST_NAME. Lists picked into one OUT_DIR share its files.
set -euo pipefail

kernel=$1 out=$2 list=$3
shift 3
moddir=$kernel/modules
[ -d "$moddir" ] || { echo "pick-modules: $moddir is missing (run fetch-kernel.sh first)" >&2; exit 1; }
mkdir -p "$out"

find_module() {
  local name=$1 alt
  alt=$(echo "$name" | tr '_-' '-_')
  find "$moddir" \( -name "$name.ko" -o -name "$alt.ko" \) -print -quit
}

declare -A seen=()
order=()
visit() {
  local name=$1 file deps d
  # A module's name is the same with - or _ ("usb-storage", "usb_storage").
  local key=${name//-/_}
  [ -n "${seen[$key]:-}" ] && return
  seen[$key]=1
  file=$(find_module "$name")
  [ -n "$file" ] || { echo "pick-modules: module $name is not in $(cat "$kernel/package")" >&2; exit 1; }
  deps=$(tr '\0' '\n' < "$file" | sed -n 's/^depends=//p' | head -n1)
  for d in ${deps//,/ }; do visit "$d"; done
  cp "$file" "$out/"
  order+=("$(basename "$file")")
}
for m in "$@"; do visit "$m"; done
printf '%s\n' "${order[@]}" > "$out/$list"
