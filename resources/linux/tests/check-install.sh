#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree a desktop expects:
# the binary, the desktop entry, the metainfo and the icon in every size, all named by the
# application id.
#   check-install.sh BUILD-FOLDER APP-ID
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install: $*" >&2; exit 1; }

[ -x "$prefix/bin/reveziz" ] || fail "bin/reveziz is missing or not executable"
for f in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -s "$prefix/$f" ] || fail "$f is missing"
done
for size in 48 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -s "$png" ] || fail "the ${size}px icon is missing"
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done

entry="$prefix/share/applications/$id.desktop"
grep -qx "Exec=reveziz" "$entry" || fail "the entry does not start the installed binary"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the installed icon"
"$(dirname "$0")/validate-entry.sh" "$entry" >/dev/null || fail "the installed entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the installed metainfo does not validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not launch the entry"
echo "install tree complete under a temporary prefix"
