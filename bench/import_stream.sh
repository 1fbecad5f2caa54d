#!/usr/bin/env bash
# vlx import wiktionary reading a stream: a made-up extract of the same
# 20,000 words (bench/import_stream.py) piped into `vlx import wiktionary -`
# with more and more bytes per line that the importer reads past, up to
# about 2 GB. Prints for each the input bytes, wall time, throughput and
# peak memory (maximum resident set). The goal: the peak stays the same
# however large the input grows, since only the book is held.
#
#   bash bench/import_stream.sh          # builds vlx into build/ first
#   BALLAST="1000 10000" bash bench/import_stream.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUILLON_BUILD_DIR:-build}
ballasts=${BALLAST:-1000 10000 100000}
words=${WORDS:-20000}

bash tools/setup/build.sh >/dev/null
vlx="$build_dir/vlx"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-10s %14s %9s %9s %10s\n' ballast input-bytes wall-s MB/s peak-MB
for b in $ballasts; do
  python3 bench/import_stream.py "$words" "$b" |
    /usr/bin/time -f '%e %M' -o "$out/time" "$vlx" import wiktionary - -o "$out/w.vlx" \
      >"$out/log" 2>"$out/err" || { cat "$out/err"; exit 1; }
  bytes=$(sed -n 's/.*entries, [0-9,]* headwords, \([0-9,]*\) bytes in.*/\1/p' "$out/log" | tr -d ,)
  read -r wall peak_kb <"$out/time"
  awk -v b="$b" -v n="$bytes" -v w="$wall" -v p="$peak_kb" \
    'BEGIN { printf "%-10s %14d %9.2f %9.1f %10.1f\n", b, n, w, n / 1e6 / w, p / 1024 }'
done
