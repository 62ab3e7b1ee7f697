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
# The tests that draw through Mesa's software GL run without the leak check: the driver is unloaded
# before exit, so what it keeps cannot even be attributed to it (and LeakSanitizer's tracer crashes
# beside llvmpipe's threads). Memory errors and undefined behaviour are still caught there.
GL_TESTS='^(RenderGl|RenderGlyphs)\.'
(cd build-asan && ctest --output-on-failure -j"$JOBS" -E "$GL_TESTS")
(cd build-asan && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure -j"$JOBS" -R "$GL_TESTS")

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in scene_loader prefab_loader prefs_store; do
  # New inputs go to a scratch copy of the corpus; the committed corpus stays as it is.
  mkdir -p "$work/$target"
  cp tests/fuzz_corpus/"$target"/* "$work/$target"/
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  echo "fuzzing $target for ${FUZZ_SECONDS}s"
  build-asan/fuzz/"${target}_fuzz" "${dict[@]}" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/$target" 2>&1 | tail -n 12
done
