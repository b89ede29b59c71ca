#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a
# short while (FUZZ_SECONDS, default 15). A crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBATCHLINE_FUZZ=ON -DBATCHLINE_TESTS=OFF -DBATCHLINE_BENCH=OFF "${launcher[@]}" >/dev/null
targets=$(sed -n 's/^\(fuzz_[a-z_0-9]*\):.*/\1/p' <(cmake --build build-fuzz --target help) | sort -u)
cmake --build build-fuzz -j"$(nproc)" --target $targets
for target in $targets; do
  name=${target#fuzz_}
  echo "== $target for ${seconds}s"
  build-fuzz/fuzz/$target -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    build-fuzz/fuzz/corpus_$name 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==.*ERROR)' || true
  test "${PIPESTATUS[0]}" -eq 0
done
