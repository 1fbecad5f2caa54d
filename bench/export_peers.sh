#!/usr/bin/env bash
# vlx export on Debian's GCIDE, every headword looked up in dictd (over the
# DICT protocol, a sample with dict) and with sdcv, with the time it takes.
# Usage: bench/export_peers.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
time python3 "$here/../tests/peers/export_roundtrip.py" --vlx "$build/vlx" --every 1
