#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, then runs every target over
# its committed corpus, at most FUZZ_JOBS (default 6) at a time. Each run
# uses a fixed seed and a fixed number of inputs (about a minute's worth),
# so a run that passes here passes the same way on every machine; a slow
# machine stops at FUZZ_SECONDS (default 90) after the same first inputs.
# FUZZ_RUNS=-1 FUZZ_SECONDS=600 fuzzes each target for ten minutes instead. New inputs go to a scratch copy of each
# corpus; a crash, hang, leak or broken check fails the run and leaves its
# input in $build_dir/findings/. Arguments go to cmake.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
cd "$here/../.."
build_dir=${QUILLON_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-90}

# Inputs per target: about a minute of work for each on this project's CI.
runs_for() {
  case $1 in
    book) echo 150000 ;;
    profile) echo 400000 ;;
    book_source) echo 15000 ;;
    help) echo 30000 ;;
    import_dictd) echo 4000 ;;
    import_jsonl) echo 30000 ;;
    import_stardict) echo 10000 ;;
    import_xdxf) echo 40000 ;;
    import_tei) echo 60000 ;;
    import_wiktionary) echo 3500 ;;
    dict_command) echo 150000 ;;
    import_dsl) echo 3000 ;;
    *) echo 20000 ;;
  esac
}
jobs=${FUZZ_JOBS:-6}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUILLON_GUI=OFF -DQUILLON_TESTS=OFF -DQUILLON_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-O1 $flags" -DCMAKE_C_FLAGS="-O1 $flags" "$@" >/dev/null
cmake --build "$build_dir" -j "${QUILLON_JOBS:-$(nproc)}"

targets=()
for dir in fuzz/corpus/*/; do
  name=$(basename "$dir")
  [ -x "$build_dir/fuzz/fuzz_$name" ] && targets+=("$name")
done
findings=$build_dir/findings
mkdir -p "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local name=$1 work=$build_dir/corpus/$1
  rm -rf "$work"
  mkdir -p "$work"
  "$build_dir/fuzz/fuzz_$name" -seed=1 -runs="${FUZZ_RUNS:-$(runs_for "$name")}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
    "$work" "fuzz/corpus/$name" >"$build_dir/fuzz-$name.log" 2>&1
}

pids=()
names=()
failed=0
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    sleep 1
  done
  run_one "$name" &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/fuzz-$name.log" | grep -o '[0-9]*$') runs, ok"
  else
    echo "fuzz $name: FAILED"
    tail -n 40 "$build_dir/fuzz-$name.log"
    failed=1
  fi
done
exit $failed
