#!/usr/bin/env bash
# Rebuilds the seed books of fuzz/corpus/book from fuzz/seed.src with vlx
# (build/vlx or $VLX), in the shapes the readers must handle: both index
# versions, the other byte order, small pages and blocks, no separator
# symbol, one-byte block-index elements. Also copies the seed source into
# the book source corpus. Inputs that found faults are kept beside them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vlx=${VLX:-$here/../build/vlx}
out=$here/corpus/book
src=$here/seed.src
build() {
  local name=$1
  shift
  "$vlx" build "$src" -o "$out/seed-$name.vlx" "$@" >/dev/null
}
build v1
build v2 --collation latin
build v1-swapped --byte-order swapped
build v2-swapped --collation latin --byte-order swapped
build small --page-size 64 --block-size 32 --group-size 3
build v2-small --collation latin --page-size 48 --block-size 24 --group-size 2 --element-width 1
build no-separator --no-separator --block-size 40
build v2-swapped-no-separator --collation latin --byte-order swapped --no-separator \
  --page-size 64 --block-size 32
# The book source corpus: the first byte chooses the build's shape.
for shape in 0 5 14 27; do
  { printf "\\x$(printf %02x $shape)"; cat "$src"; } >"$here/corpus/book_source/seed-$shape.src"
done
