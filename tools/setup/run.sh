#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillon on the demo book.
set -euo pipefail
here=$(dirname "$0")
bash "$here/install-deps.sh"
bash "$here/build.sh"
cd "$here/../.."
build_dir=${QUILLON_BUILD_DIR:-build}
demo="$build_dir/demo.vlx"
if [ -f "$demo" ]; then
  exec "$build_dir/quillon" "$demo"
fi
exec "$build_dir/quillon"
