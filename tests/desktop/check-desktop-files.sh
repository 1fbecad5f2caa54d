#!/usr/bin/env bash
# Checks the desktop entry and the file types the way the desktop reads
# them: the entry passes desktop-file-validate, the type file is well-formed
# and update-mime-database compiles both types with their content rule.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
desktop-file-validate "$src/resources/desktop/quillon.desktop"
xmllint --noout "$src/resources/desktop/quillon-mime.xml"
mkdir -p "$work/mime/packages"
cp "$src/resources/desktop/quillon-mime.xml" "$work/mime/packages/quillon.xml"
XDG_DATA_DIRS="$work" update-mime-database "$work/mime"
grep -qx 'application/x-velmor-book' "$work/mime/types"
grep -qx 'application/x-velmor-session' "$work/mime/types"
grep -q 'application/x-velmor-book' "$work/mime/magic"
grep -q '^50:application/x-velmor-book:\*\.vlx$' "$work/mime/globs2"
grep -q '^50:application/x-velmor-session:\*\.vlxp$' "$work/mime/globs2"
echo "desktop files ok"
