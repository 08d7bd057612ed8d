#!/usr/bin/env bash
# Validates a desktop entry with desktop-file-validate. Debian 12's validator predates version
# 1.5 of the desktop entry format, so it refuses that version number and the key the version
# added (SingleMainWindow); those two, and only those, are not errors of the entry.
#   validate-entry.sh FILE
set -uo pipefail
out=$(desktop-file-validate "$1" 2>&1)
errors=$(printf '%s\n' "$out" | grep ': error: ' |
  grep -v -e 'value "1.5" for key "Version"' -e 'key "SingleMainWindow" in group "Desktop Entry", but keys extending')
printf '%s\n' "$out"
if [ -n "$errors" ]; then
  echo "desktop entry has errors:" >&2
  printf '%s\n' "$errors" >&2
  exit 1
fi
grep -qx 'SingleMainWindow=true' "$1" || { echo "SingleMainWindow is missing" >&2; exit 1; }
exit 0
