#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to
# cmake (.ci/run: -DQUILLON_WERROR=ON).
set -euo pipefail
here=$(dirname "$0")
bash "$here/install-deps.sh"
bash "$here/build.sh" "$@"
cd "$here/../.."
build_dir=${QUILLON_BUILD_DIR:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# A test that hangs fails after five minutes instead of stalling the run.
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "${QUILLON_JOBS:-$(nproc)}"
