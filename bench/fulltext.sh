#!/usr/bin/env bash
# The full-text search's figures on Debian's GCIDE and WordNet, in one run:
# building each index (wall time, and its size beside the book's), a
# two-word query in process (fulltext_bench), a `vlx text` process beside a
# `vlx find` process (hyperfine), and a type-ahead keystroke with and
# without an index being built beside it (windows_gui). Prints one
# 'name: value unit' line per figure, then each goal's ratio.
#
# usage: bash bench/fulltext.sh       (needs root or sudo for apt-get)
# Environment: QUILLON_BUILD_DIR (default build), FULLTEXT_KEEP=1 keeps the
# temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

packages=(dict-gcide dict-wn hyperfine libbenchmark-dev time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
bash tools/setup/install-deps.sh
bash tools/setup/build.sh -DQUILLON_BENCH=ON > /dev/null
build=$root/${QUILLON_BUILD_DIR:-build}
vlx=$build/vlx

work=$(mktemp -d /tmp/quillon-fulltext.XXXXXX)
trap '[ "${FULLTEXT_KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache
data=/usr/share/dictd
"$vlx" import dictd "$data/gcide.index" "$data/gcide.dict.dz" -o "$work/gcide.vlx" > /dev/null
"$vlx" import dictd "$data/wn.index" "$data/wn.dict.dz" -o "$work/wn.vlx" > /dev/null

figures=$work/figures.txt
: > "$figures"
echo "cores: $(nproc)" >> "$figures"
for book in gcide wn; do
  /usr/bin/time -f '%e %M' -o "$work/$book.time" "$vlx" index "$work/$book.vlx"
  read -r wall rss < "$work/$book.time"
  index=$(ls "$XDG_CACHE_HOME"/quillon/fulltext/*.glass -t | head -1)
  echo "$book index build: $wall s" >> "$figures"
  echo "$book index build peak memory: $((rss / 1024)) MB" >> "$figures"
  echo "$book book size: $(stat -c %s "$work/$book.vlx") bytes" >> "$figures"
  echo "$book index size: $(stat -c %s "$index") bytes" >> "$figures"
done

QUILLON_BENCH_BOOK=$work/gcide.vlx "$build/bench/fulltext_bench" --benchmark_format=json \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  > "$work/fulltext_bench.json" 2> /dev/null
python3 - "$work/fulltext_bench.json" >> "$figures" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"].endswith("_median"):
        print(f"gcide query {b['name'][:-7]}: {b['real_time']:.3f} {b['time_unit']}")
PY

hyperfine -N -i --warmup 5 --min-runs 40 --style none --export-json "$work/hyperfine.json" \
  "$vlx find $work/gcide.vlx press" \
  "$vlx text $work/gcide.vlx 'printing press'" \
  "$vlx text $work/gcide.vlx 'printing press' --limit 1" \
  "$build/vlx-fulltext --version" > /dev/null 2>&1
python3 - "$work/hyperfine.json" >> "$figures" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
names = ["vlx find process", "vlx text process (20 hits)", "vlx text process (1 hit)",
         "vlx-fulltext start (shared Xapian)"]
for n, x in zip(names, r):
    print(f"gcide {n}: {x['median'] * 1000:.2f} ms")
PY

QUILLON_BENCH_BOOK=$work/gcide.vlx "$build/bench/windows_gui" --benchmark_filter='TypeAhead.*1M' \
  --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  > "$work/windows_gui.json" 2> /dev/null
python3 - "$work/windows_gui.json" >> "$figures" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"].endswith("_median"):
        print(f"{b['name'][3:-7]}: {b['real_time']:.1f} {b['time_unit']}")
PY

cat "$figures"
python3 - "$figures" <<'PY'
import sys
f = {}
for line in open(sys.argv[1]):
    k, v = line.rsplit(":", 1)
    f[k.strip()] = float(v.split()[0])
def goal(name, value, limit, unit):
    print(f"goal {name}: {value:.2f} {unit} (at most {limit}) {'met' if value <= limit else 'NOT met'}")
goal("GCIDE index build", f["gcide index build"], 30, "s")
print(f"GCIDE index / book size: {f['gcide index size'] / f['gcide book size']:.1f}")
goal("two-word query in process", f["gcide query TwoWords"] / 1000, 5, "ms")
goal("vlx text / vlx find", f["gcide vlx text process (20 hits)"] / f["gcide vlx find process"], 3, "x")
print(f"vlx-fulltext start / vlx find: "
      f"{f['gcide vlx-fulltext start (shared Xapian)'] / f['gcide vlx find process']:.2f}")
goal("keystroke while indexing / without",
     f["TypeAheadKeystrokeWhileIndexing/1M/1"] / f["TypeAheadKeystroke/1M/1"], 2, "x")
PY
