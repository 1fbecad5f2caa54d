#!/usr/bin/env bash
# vlx serve side by side with Debian's dictd on the same GCIDE files, and
# behind HAProxy. Installs dictd, dict, dict-gcide and haproxy; builds the
# GCIDE book with `vlx import dictd`; runs every server on 127.0.0.1 only
# (own ports, own configuration, in a temporary folder, all stopped at the
# end); the load comes from bench/dict_load, bounded in count and time.
# Prints one 'name: value' line per figure, then each goal with its ratio.
#
# usage: bash bench/serve.sh            (needs root or sudo for apt-get)
# Environment: QUILLON_BUILD_DIR (default build), SERVE_JOBS (build jobs,
# default all processors), SERVE_PORT_BASE (default 26500), SERVE_KEEP=1
# keeps the temporary folder, SERVE_ROUNDS (pipelined rounds, default 15),
# SERVE_ATTACK_ROUNDS (bad-input rounds, default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

packages=(dictd dict dict-gcide haproxy hyperfine time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update >&2
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

bash tools/setup/install-deps.sh
build=${QUILLON_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BENCH=ON > /dev/null
cmake --build "$build" -j "${SERVE_JOBS:-$(nproc)}" > /dev/null
vlx=$root/$build/vlx
load=$root/$build/bench/dict_load

work=$(mktemp -d /tmp/quillon-serve.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/dictd"
chmod 1777 "$work/dictd"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -s "$work/dictd/dictd.pid" ]; then kill "$(cat "$work/dictd/dictd.pid")" 2>/dev/null || true; fi
  [ "${SERVE_KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

base=${SERVE_PORT_BASE:-26500}
dport=$base vport=$((base + 1)) hport=$((base + 2))
bports=($((base + 3)) $((base + 4)) $((base + 5)))

gcide_index=/usr/share/dictd/gcide.index
gcide_dict=/usr/share/dictd/gcide.dict.dz
"$vlx" import dictd "$gcide_index" "$gcide_dict" -o "$work/gcide.vlx" > /dev/null
book=$work/gcide.vlx

# --- The servers ---------------------------------------------------------------
cat > "$work/serve.conf" << CONF
max-connections = 4096
CONF
start_vlx() {  # PORT LOG
  "$vlx" serve --config "$work/serve.conf" --listen "127.0.0.1:$1" "$book" 2> "$2" &
  pids+=($!)
}
start_vlx "$vport" "$work/serve.log"
vlx_pid=${pids[-1]}
# The database name vlx serve made of the book's title: dictd's database
# gets the same, so that one request serves both.
db=""
for _ in $(seq 100); do
  db=$(python3 - "$vport" << 'PY' 2> /dev/null || true
import socket, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5) as s:
    s.sendall(b"SHOW DB\r\nQUIT\r\n")
    got = b""
    while chunk := s.recv(65536):
        got += chunk
lines = got.decode("utf-8", "replace").split("\r\n")
print(next(lines[i + 1].split()[0] for i, l in enumerate(lines) if l.startswith("110 ")))
PY
  )
  [ -n "$db" ] && break
  sleep 0.1
done
[ -n "$db" ] || { echo "serve.sh: vlx serve did not start" >&2; exit 1; }
export SERVE_DB=$db
cat > "$work/dictd/dictd.conf" << CONF
global {
  listen_to 127.0.0.1
  port $dport
  limit 1200
  # The same bound on a MATCH as vlx serve's max-matches (dictd's own
  # default is 2,000), so that long lists compare like with like.
  limit_matches 20000
  pid_file $work/dictd/dictd.pid
}
access {
  allow 127.0.0.1
  allow localhost
}
database $db { data $gcide_dict index $gcide_index }
CONF
dictd -c "$work/dictd/dictd.conf" -L "$work/dictd/dictd.log"

backends=()
for p in "${bports[@]}"; do
  start_vlx "$p" "$work/backend-$p.log"
  backends+=("${pids[-1]}")
done

cat > "$work/haproxy.cfg" << CONF
global
    maxconn 4000
defaults
    mode tcp
    timeout connect 2s
    timeout client 130s
    timeout server 130s
    retries 3
    option redispatch
frontend dict
    bind 127.0.0.1:$hport
    default_backend vlx
backend vlx
    balance leastconn
    option tcp-check
    tcp-check expect rstring ^220
    tcp-check send QUIT\r\n
    tcp-check expect rstring ^221
    default-server inter 500ms fall 2 rise 2 on-marked-down shutdown-sessions
    server a 127.0.0.1:${bports[0]} check
    server b 127.0.0.1:${bports[1]} check
    server c 127.0.0.1:${bports[2]} check
CONF
haproxy -f "$work/haproxy.cfg" -db > "$work/haproxy.log" 2>&1 &
pids+=($!)

for port in "$dport" "$vport" "$hport" "${bports[@]}"; do
  for _ in $(seq 100); do
    dict -h 127.0.0.1 -p "$port" -d "$db" house > /dev/null 2>&1 && break
    sleep 0.1
  done
done

# --- Words -----------------------------------------------------------------------
"$vlx" headwords "$book" | cut -f2 | grep -E '^[a-z]{4,}$' | awk 'NR % 40 == 0' \
  | head -2000 > "$work/words.txt"
# 1,000 other words for the pipelined DEFINEs.
"$vlx" headwords "$book" | cut -f2 | grep -E '^[a-z]{4,}$' | awk 'NR % 10 == 5' \
  | head -1000 > "$work/pipelined.txt"
awk -v db="$db" '{ printf "DEFINE %s \"%s\"\r\n", db, $0 } END { printf "QUIT\r\n" }' \
  "$work/pipelined.txt" > "$work/requests.txt"

figures=$work/figures.txt
: > "$figures"
fig() { echo "$1: $2" >> "$figures"; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
field() { tr ' ' '\n' | awk -F= -v k="$1" '$1 == k { print $2 }'; }

# --- What the dict client gets ------------------------------------------------------
python3 bench/serve_check.py "$vlx" "$book" "$work/words.txt" "$vport" "$dport" \
  "$work/differences.txt" >> "$figures"

# --- 1,000 pipelined DEFINEs, in interleaved rounds ----------------------------------
python3 bench/serve_pipelined.py "$work/requests.txt" "$vport" "$dport" "${SERVE_ROUNDS:-15}" \
  >> "$figures"

# --- One lookup by dict ------------------------------------------------------------------
hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/hyperfine.json" --style none \
  -n vlx_one "dict -h 127.0.0.1 -p $vport -d $db house" \
  -n dictd_one "dict -h 127.0.0.1 -p $dport -d $db house" \
  > /dev/null 2> "$work/hyperfine.log"
python3 - "$work/hyperfine.json" >> "$figures" << 'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("%s_ms: %.2f" % (r["command"], r["median"] * 1000))
PY

# --- 500 connections x 200 requests, DEFINE and MATCH in turn ---------------------------
concurrent() {  # NAME PORT
  "$load" --db "$db" --port "$2" --mode requests --connections 500 --requests 200 --threads 4 \
    --words "$work/words.txt" > "$work/$1.load"
  for k in answered failed lost rps p99_ms; do fig "${1}_$k" "$(field $k < "$work/$1.load")"; done
}
concurrent vlx_concurrent "$vport"
concurrent dictd_concurrent "$dport"
concurrent haproxy_concurrent "$hport"

# --- 1,000 idle connections ---------------------------------------------------------------
# On a fresh server of its own, then on the one that has served every test
# above (its heaps trimmed when it falls quiet, and the pages of the book it
# has read mapped: RssFile, clean and shared with the page cache).
idle1000() {  # PORT PID NAME
  "$load" --db "$db" --port "$1" --mode idle --connections 1000 --duration 4 --threads 2 \
    > "$work/idle.load" &
  local loader=$!
  sleep 3
  fig "$3" "$(rss "$2")"
  fig "${3%_kb}_anon_kb" "$(awk '/^RssAnon/ { print $2 }' "/proc/$2/status")"
  fig "${3%_kb}_file_kb" "$(awk '/^RssFile/ { print $2 }' "/proc/$2/status")"
  wait "$loader"
}
fport=$((base + 6))
start_vlx "$fport" "$work/fresh.log"
fresh_pid=${pids[-1]}
for _ in $(seq 100); do
  dict -h 127.0.0.1 -p "$fport" -D > /dev/null 2>&1 && break
  sleep 0.1
done
fig vlx_rss_fresh_start_kb "$(rss "$fresh_pid")"
idle1000 "$fport" "$fresh_pid" vlx_rss_fresh_idle_1000_kb
kill "$fresh_pid"
fig vlx_rss_start_kb "$(rss "$vlx_pid")"
sleep 1.5  # quiet, so that the server trims its heaps
fig vlx_rss_quiet_kb "$(rss "$vlx_pid")"
idle1000 "$vport" "$vlx_pid" vlx_rss_idle_1000_kb
dictd_pid=$(ss -ltnpH "sport = :$dport" | grep -o 'pid=[0-9]*' | head -1 | cut -d= -f2)
fig dictd_rss_kb "$(rss "$dictd_pid")"
fig idle_opened "$(field opened < "$work/idle.load")"

# --- Bad input while 100 good clients are served ----------------------------------------------
# In interleaved rounds (the good clients alone, then under each attack in
# turn), so that a change in the machine's load falls on all alike; each
# figure is the median over the rounds, the counts their sums.
good() {  # NAME ROUND
  "$load" --db "$db" --port "$vport" --mode requests --connections 100 --duration 5 --threads 2 \
    --words "$work/words.txt" > "$work/$1.$2.load"
}
attack() {  # MODE ROUND
  if [ "$1" = flood ]; then
    "$load" --db "$db" --port "$vport" --mode flood --connections 10000 > "$work/$1.attack" &
  else
    local n
    case $1 in longlines) n=20 ;; slowloris) n=200 ;; *) n=50 ;; esac
    "$load" --db "$db" --port "$vport" --mode "$1" --connections "$n" --duration 6 > "$work/$1.attack" &
  fi
  local attacker=$!
  sleep 0.5
  good "good_under_$1" "$2"
  wait "$attacker" || true
  if [ "$2" = "$rounds" ]; then
    fig "rss_after_$1_kb" "$(rss "$vlx_pid")"
    kill -0 "$vlx_pid" && fig "alive_after_$1" yes || fig "alive_after_$1" no
  fi
}
attacks=(flood longlines junk slowloris noread halfclose)
rounds=${SERVE_ATTACK_ROUNDS:-3}
for r in $(seq "$rounds"); do
  good good_alone "$r"
  for a in "${attacks[@]}"; do attack "$a" "$r"; done
done
fig attack_rounds "$rounds"
python3 - "$work" good_alone "${attacks[@]/#/good_under_}" >> "$figures" << 'PY'
import glob, statistics, sys
work = sys.argv[1]
for name in sys.argv[2:]:
    runs = []
    for path in sorted(glob.glob("%s/%s.*.load" % (work, name))):
        runs.append(dict(kv.split("=", 1) for kv in open(path).read().split()))
    for k in ["answered", "failed", "lost"]:
        print("%s_%s: %d" % (name, k, sum(int(r[k]) for r in runs)))
    print("%s_p99_ms: %.3f" % (name, statistics.median(float(r["p99_ms"]) for r in runs)))
PY

# --- HAProxy: one of three servers killed mid-run ---------------------------------------------
"$load" --db "$db" --port "$hport" --mode requests --connections 100 --duration 8 --threads 2 --reconnect \
  --words "$work/words.txt" > "$work/failover.load" &
failover=$!
sleep 3
kill -KILL "${backends[1]}"
wait "$failover"
for k in sent answered failed lost; do fig "failover_$k" "$(field $k < "$work/failover.load")"; done

python3 bench/serve_report.py "$figures"
echo "(figures and logs in $work)" >&2
