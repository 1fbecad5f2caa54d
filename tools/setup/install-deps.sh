#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quillon
# need. Uses sudo when not run as root; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-private-dev libgl-dev qt6-qpa-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  libasio-dev libre2-dev
  libexpat1-dev
  libxapian-dev
  wordnet-base
  # Word forms: Hunspell's affix rules, with dictionaries for the real books'
  # languages (tests/vlx/real_books_test.cpp)
  libhunspell-dev hunspell-en-us hunspell-fr hunspell-de-de
  fonts-dejavu-core
  poppler-utils
  groff-base dpkg-dev shared-mime-info libxml2-utils desktop-file-utils
  clang libclang-rt-14-dev
  python3
  xvfb openbox xdotool x11-utils
  # Real dictionaries for the importers' tests (tests/vlx/real_dictionaries_test.cpp)
  dict-gcide dict-wn dict-freedict-fra-eng dict-freedict-deu-eng
  # Peer readers of vlx export's output (tests/peers/export_roundtrip.py)
  dictd dict dictzip sdcv
  dbus at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
