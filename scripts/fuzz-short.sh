#!/usr/bin/env bash
# Runs every libFuzzer target for a short while (FUZZ_SECONDS, default 10),
# two at a time, on its corpus. A finding fails the script.
#   bash scripts/fuzz-short.sh [BUILD_DIR]
# BUILD_DIR (default build-fuzz) is configured here as a fuzz-only clang
# build unless it already is a build with the fuzz targets (build-asan from
# scripts/sanitize.sh asan has them).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$(realpath -m "${1:-build-fuzz}")"
seconds="${FUZZ_SECONDS:-10}"
if ! grep -qs '^BATCHLINE_FUZZ:BOOL=ON' "$dir/CMakeCache.txt"; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  # Paths inside the tree are cached relative to it, so another clone of the
  # same sources (a CI run) finds the objects already built.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBATCHLINE_FUZZ=ON -DBATCHLINE_TESTS=OFF -DBATCHLINE_BENCH=OFF "${launcher[@]}" >/dev/null
fi
targets=$(sed -n 's/^\(fuzz_[a-z_0-9]*\):.*/\1/p' <(cmake --build "$dir" --target help) | sort -u)
cmake --build "$dir" -j"$(nproc)" --target $targets
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export ASAN_OPTIONS="detect_leaks=1" QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
run() {
  "$dir/fuzz/$1" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
    "$dir/fuzz/corpus_${1#fuzz_}" >"$logs/$1.log" 2>&1
}
export -f run
export dir seconds logs
status=0
printf '%s\n' $targets | xargs -P 2 -I{} bash -c 'run {}' || status=1
for target in $targets; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$target.log")
  if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |deadly signal|Test unit written' "$logs/$target.log"; then
    echo "== $target: FINDING"
    tail -40 "$logs/$target.log"
    status=1
  else
    echo "== $target: ${runs:-?} runs in ${seconds}s, no finding"
  fi
done
exit $status
