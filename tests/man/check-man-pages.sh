#!/usr/bin/env bash
# Renders every man page given with groff and with man, as a reader's man
# does, and fails on any warning either prints; a page of section 1 or 8
# must also have every section a command's page needs.
#   check-man-pages.sh PAGE...
set -uo pipefail

for tool in groff man; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-man-pages: $tool is missing; install groff-base and man-db" >&2
    exit 1
  fi
done

command_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES SAFETY EXAMPLES "SEE ALSO")
page_sections=(NAME SYNOPSIS DESCRIPTION "SEE ALSO")

failed=0
for page in "$@"; do
  from_groff=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  from_man=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l - <"$page" 2>&1 >/dev/null)
  if [ -n "$from_groff$from_man" ]; then
    echo "$page: the renderers warn:" >&2
    printf '%s\n' "$from_groff" "$from_man" | grep -v '^$' >&2
    failed=1
  fi
  case "$page" in
    *.1 | *.8) needed=("${command_sections[@]}") ;;
    *) needed=("${page_sections[@]}") ;;
  esac
  for section in "${needed[@]}"; do
    if ! grep -qx "\\.SH \"\\?$section\"\\?" "$page"; then
      echo "$page: no section $section" >&2
      failed=1
    fi
  done
done
exit $failed
