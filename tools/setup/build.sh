#!/usr/bin/env bash
# Configures and builds Quillon into build/ (or $QUILLON_BUILD_DIR), with
# $QUILLON_JOBS (default: every processor) jobs. Arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${QUILLON_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" -j "${QUILLON_JOBS:-$(nproc)}"
