#!/usr/bin/env bash
# vlx side by side with the programs our users would pick instead: sdcv
# (StarDict's console reader) and dictd with its client dict, on Debian's
# GCIDE database. Installs the peers, builds GCIDE and WordNet books with
# `vlx import dictd`, converts GCIDE to StarDict for sdcv, starts a private
# dictd on 127.0.0.1 (its own configuration and port, in a temporary folder,
# stopped at the end), and times every comparison in one hyperfine run.
# Prints one 'name: value unit' line per figure, then each goal's ratio.
#
# usage: bash bench/peers.sh            (needs root or sudo for apt-get)
# Environment: QUILLON_BUILD_DIR (default build), PEERS_PORT (default 26283),
# PEERS_KEEP=1 keeps the temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# --- Peers and databases -----------------------------------------------------
packages=(sdcv dictd dict dict-gcide dict-wn hyperfine libbenchmark-dev time)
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
# Debian starts a system dictd on installation where it can; ours runs
# beside it on its own port.

# --- Our programs ------------------------------------------------------------
bash tools/setup/install-deps.sh
bash tools/setup/build.sh -DQUILLON_BENCH=ON > /dev/null
build=${QUILLON_BUILD_DIR:-build}
vlx=$root/$build/vlx
lookup_bench=$root/$build/bench/lookup_bench

work=$(mktemp -d /tmp/quillon-peers.XXXXXX)
chmod 755 "$work"
dictd_dir=$work/dictd
mkdir -p "$dictd_dir"
chmod 1777 "$dictd_dir"  # dictd drops to its own user before it writes its pid and log
cleanup() {
  if [ -s "$dictd_dir/dictd.pid" ]; then
    kill "$(cat "$dictd_dir/dictd.pid")" 2>/dev/null || true
  fi
  [ "${PEERS_KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

dictd_data=/usr/share/dictd
gcide_index=$dictd_data/gcide.index
gcide_dict=$dictd_data/gcide.dict.dz

# --- Books: GCIDE timed on 2 cores, WordNet once ------------------------------
/usr/bin/time -f '%e %M' -o "$work/import.time" \
  taskset -c 0,1 "$vlx" import dictd "$gcide_index" "$gcide_dict" -o "$work/gcide.vlx" > /dev/null
"$vlx" import dictd "$dictd_data/wn.index" "$dictd_data/wn.dict.dz" -o "$work/wn.vlx" > /dev/null
"$vlx" find "$work/wn.vlx" house > /dev/null  # the WordNet book reads back
book=$work/gcide.vlx

# --- StarDict for sdcv -------------------------------------------------------
python3 bench/dictd_to_stardict.py "$gcide_index" "$gcide_dict" "$work/stardict/gcide" gcide
sdcv=(sdcv -n --data-dir "$work/stardict" -u gcide)

# --- dictd on 127.0.0.1 --------------------------------------------------------
port=${PEERS_PORT:-26283}
cat > "$dictd_dir/dictd.conf" << EOF
global {
  listen_to 127.0.0.1
  port $port
  pid_file $dictd_dir/dictd.pid
}
access {
  allow 127.0.0.1
  allow localhost
}
database gcide { data $gcide_dict index $gcide_index }
database wn { data $dictd_data/wn.dict.dz index $dictd_data/wn.index }
EOF
dictd -c "$dictd_dir/dictd.conf" -L "$dictd_dir/dictd.log"
for _ in $(seq 50); do
  dict -h 127.0.0.1 -p "$port" -d gcide House > /dev/null 2>&1 && break
  sleep 0.1
done
dict=(dict -h 127.0.0.1 -p "$port" -d gcide)

# --- Words ---------------------------------------------------------------------
# 1,000 headwords spread over the alphabet, plain ASCII, present in all three.
cut -f1 "$gcide_index" | grep -v '^00' | grep -E '^[A-Za-z][A-Za-z -]*$' | sort -u \
  | awk 'NR % 150 == 0 && n < 1000 { print; n++ }' > "$work/words.txt"
[ "$(wc -l < "$work/words.txt")" -eq 1000 ] || { echo "peers.sh: not 1000 words" >&2; exit 1; }
awk '{ printf "DEFINE gcide \"%s\"\r\n", $0 } END { printf "QUIT\r\n" }' "$work/words.txt" \
  > "$work/requests.txt"
# sdcv reads no word list without a terminal: it gets the words as arguments.
sdcv_words=$(awk '{ printf " '"'"'%s'"'"'", $0 }' "$work/words.txt")
"$vlx" headwords "$book" | cut -f2 > "$work/headwords.txt"
one=House
large=Turn  # 22 KB of entry text
absent=Qwzxvy

# --- One hyperfine run ------------------------------------------------------------
dict_pipelined="exec 3<>/dev/tcp/127.0.0.1/$port; cat $work/requests.txt >&3; cat <&3 > /dev/null"
hyperfine -N -i --warmup 5 --min-runs 40 --export-json "$work/hyperfine.json" --style none \
  -n floor "true" \
  -n vlx_one "$vlx entry $book --word $one --no-color" \
  -n sdcv_one "${sdcv[*]} $one" \
  -n dict_one "${dict[*]} $one" \
  -n vlx_large "$vlx entry $book --word $large --no-color" \
  -n sdcv_large "${sdcv[*]} $large" \
  -n dict_large "${dict[*]} $large" \
  -n vlx_absent "$vlx find $book $absent" \
  -n sdcv_absent "${sdcv[*]} $absent" \
  -n sdcv_absent_exact "${sdcv[*]} -e $absent" \
  -n dict_absent "${dict[*]} $absent" \
  -n shell_floor "bash -c true" \
  -n vlx_1000 "$vlx find $book --batch $work/words.txt" \
  -n sdcv_1000 "${sdcv[*]} -e$sdcv_words" \
  -n dict_1000 "bash -c '$dict_pipelined'" \
  -n vlx_ing "$vlx search $book *ing --all" \
  -n sdcv_ing "${sdcv[*]} *ing" \
  -n dict_ing "${dict[*]} -m -s suffix ing" \
  -n grep_ing "grep -c ing\$ $work/headwords.txt" \
  > /dev/null 2> "$work/hyperfine.log"

# --- Memory and sizes ----------------------------------------------------------
peak() { /usr/bin/time -f '%M' -o "$work/peak" "$@" > /dev/null 2>&1 || true; cat "$work/peak"; }
{
  echo "vlx_one_kb $(peak "$vlx" entry "$book" --word "$one" --no-color)"
  echo "sdcv_one_kb $(peak "${sdcv[@]}" "$one")"
  echo "dictd_kb $(awk '/^VmRSS/ { print $2 }' "/proc/$(cat "$dictd_dir/dictd.pid")/status")"
  echo "book_bytes $(stat -c %s "$book")"
  echo "dictd_bytes $(($(stat -c %s "$gcide_index") + $(stat -c %s "$gcide_dict")))"
  echo "stardict_bytes $(cat "$work"/stardict/gcide/gcide.{ifo,idx,dict.dz} | wc -c)"
  echo "gzip_bytes $(zcat "$gcide_dict" | gzip -9 | wc -c)"
  echo "text_bytes $(zcat "$gcide_dict" | wc -c)"
  read -r seconds kb < "$work/import.time"
  echo "import_s $seconds"
  echo "import_kb $kb"
  echo "headwords $(wc -l < "$work/headwords.txt")"
} > "$work/figures.txt"

# --- In process: exact lookups against a sorted std::vector<std::string> ---------
QUILLON_BENCH_BOOK=$book "$lookup_bench" --benchmark_filter='BookExact|VectorBinary|WildcardSearch' \
  --benchmark_format=json --benchmark_min_time=0.5 > "$work/lookup_bench.json" 2> /dev/null

# --- The windows, in process under the offscreen platform ------------------------
QUILLON_BENCH_BOOK=$book QT_QPA_PLATFORM=offscreen "$root/$build/bench/windows_gui" \
  --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  > "$work/windows_gui.json" 2> /dev/null

python3 bench/peers_report.py "$work/hyperfine.json" "$work/figures.txt" "$work/lookup_bench.json" \
  "$work/windows_gui.json"
