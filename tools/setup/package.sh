#!/usr/bin/env bash
# Builds the Debian package of Quillon (quillon_VERSION_ARCH.deb) in
# build-package/ (or $QUILLON_PACKAGE_DIR), for the prefix /usr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
cd "$here/../.."
build_dir=${QUILLON_PACKAGE_DIR:-build-package}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/quillon_*.deb
