#!/usr/bin/env bash
# Imports Debian's dictd databases of GCIDE and WordNet with vlx import
# dictd and reports, for each, the import time, the book's size against the
# dictd files (.index + .dict.dz) and the headword count. The databases are
# installed from Debian's archive (dict-gcide, dict-wn) and never committed.
#
#   bash bench/import.sh            # builds vlx into build/ first
#   QUILLON_BUILD_DIR=out bash bench/import.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUILLON_BUILD_DIR:-build}

need=()
for p in dict-gcide dict-wn; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

bash tools/setup/build.sh >/dev/null
vlx="$build_dir/vlx"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-8s %9s %14s %14s %7s %11s\n' database seconds dictd-bytes book-bytes ratio headwords
for db in gcide wn; do
  index=/usr/share/dictd/$db.index
  dict=/usr/share/dictd/$db.dict.dz
  start=$(date +%s.%N)
  "$vlx" import dictd "$index" "$dict" -o "$out/$db.vlx" >"$out/$db.log"
  end=$(date +%s.%N)
  dictd_bytes=$(( $(stat -c %s "$index") + $(stat -c %s "$dict") ))
  book_bytes=$(stat -c %s "$out/$db.vlx")
  headwords=$("$vlx" info "$out/$db.vlx" | awk -F': ' '$1 == "headwords" {print $2}')
  awk -v db="$db" -v s="$start" -v e="$end" -v d="$dictd_bytes" -v b="$book_bytes" \
    -v h="$headwords" 'BEGIN { printf "%-8s %9.2f %14d %14d %7.3f %11d\n", db, e - s, d, b, b / d, h }'
  sed 's/^/         /' "$out/$db.log"
done
