#!/usr/bin/env bash
# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer (clang, build-asan/), then
# a short run of each libFuzzer target from its corpus in tests/fuzz_corpus/. Any sanitizer report
# fails the run. Run scripts/setup.sh first (it installs clang and its sanitizer runtimes).
#   FUZZ_SECONDS=N  seconds per fuzz target (default 30; 0 skips the fuzz runs)
#   JOBS=N          parallel build and test jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
JOBS="${JOBS:-$(nproc)}"
SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Coverage for the fuzz targets, on the engine and game code they reach.
SAN_FLAGS+=" -fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$PWD/fuzz/coverage_ignore.txt"
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOPLINE_WERROR=ON \
  -DSTOPLINE_BENCH=OFF -DSTOPLINE_FUZZ=ON "-DCMAKE_CXX_FLAGS=$SAN_FLAGS" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j"$JOBS"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
# Mesa's software GL driver is loaded for the whole run: the GL library unloads it before exit, and
# what it keeps could then not even be attributed to it. llvmpipe draws on the calling thread, as
# LeakSanitizer's tracer does not survive its worker threads.
lib="/usr/lib/$(uname -m)-linux-gnu"
for f in "$lib/dri/swrast_dri.so" "$lib/libEGL_mesa.so.0"; do
  if [ -f "$f" ]; then export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD }$f"; fi
done
export LP_NUM_THREADS=0
(cd build-asan && ctest --output-on-failure -j"$JOBS")

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
# An input that fails a target is kept in build-asan/fuzz-artifacts/ (and the run fails).
artifacts="$PWD/build-asan/fuzz-artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in scene_loader prefab_loader prefs_store; do
  # New inputs go to a scratch copy of the corpus; the committed corpus stays as it is.
  mkdir -p "$work/$target"
  cp tests/fuzz_corpus/"$target"/* "$work/$target"/
  dict=()
  if [ -f "fuzz/$target.dict" ]; then dict=(-dict="fuzz/$target.dict"); fi
  echo "fuzzing $target for ${FUZZ_SECONDS}s"
  if ! build-asan/fuzz/"${target}_fuzz" "${dict[@]}" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work/$target" \
    >"$work/$target.log" 2>&1; then
    cat "$work/$target.log"
    echo "fuzz target $target failed; the input is in $artifacts" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/$target.log"
done
