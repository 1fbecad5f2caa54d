#!/usr/bin/env bash
# Imports Debian's GCIDE (dict-gcide) and dictd databases made from it at
# 2, 5 and 10 times its size (bench/import_scale.py), and prints for each
# the wall and CPU time of vlx import dictd, its peak memory (maximum
# resident set) and that peak against the size of the dictionary's text.
# The goals: peak memory at most 5 times the text, both growing linearly.
#
#   bash bench/import_scale.sh            # builds vlx into build/ first
#   QUILLON_BUILD_DIR=out SCALES="1 2" bash bench/import_scale.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUILLON_BUILD_DIR:-build}
scales=${SCALES:-1 2 5 10}

if ! dpkg-query -W -f='${Status}' dict-gcide 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends dict-gcide
fi

bash tools/setup/build.sh >/dev/null
vlx="$build_dir/vlx"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-6s %12s %10s %9s %9s %9s %10s %8s\n' scale text-bytes headwords wall-s cpu-s cpus peak-MB peak/text
for n in $scales; do
  python3 bench/import_scale.py /usr/share/dictd/gcide.index /usr/share/dictd/gcide.dict.dz \
    "$n" "$out/gcide$n"
  text_bytes=$(stat -c %s "$out/gcide$n.dict")
  /usr/bin/time -f '%e %U %S %M' -o "$out/time" \
    "$vlx" import dictd "$out/gcide$n.index" "$out/gcide$n.dict" -o "$out/gcide$n.vlx" \
    >"$out/log" 2>"$out/err" || { cat "$out/err"; exit 1; }
  headwords=$("$vlx" info "$out/gcide$n.vlx" | awk -F': ' '$1 == "headwords" {print $2}')
  read -r wall user sys peak_kb <"$out/time"
  awk -v n="$n" -v t="$text_bytes" -v h="$headwords" -v w="$wall" -v u="$user" -v s="$sys" \
    -v p="$peak_kb" 'BEGIN { printf "%-6s %12d %10d %9.2f %9.2f %9.2f %10.1f %8.2f\n",
      n "x", t, h, w, u + s, (u + s) / w, p / 1024, p * 1024 / t }'
  rm -f "$out/gcide$n".*
done
