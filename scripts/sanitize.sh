#!/usr/bin/env bash
# Builds Batchline under one sanitizer with clang and runs the tests there.
#   bash scripts/sanitize.sh asan   # AddressSanitizer + UndefinedBehaviorSanitizer, build-asan/
#   bash scripts/sanitize.sh tsan   # ThreadSanitizer, build-tsan/
# asan builds everything (libraries, programs, every test, the benchmarks
# and the libFuzzer targets) and runs the whole suite. tsan builds the test
# programs, the CLI they start and the campaign program (target
# batchline_suite) and runs the whole suite: the workers,
# the search and controller threads, the open and configuration-page locks
# and the serial increment all have tests with threads of their own.
# Suppressions (scripts/sanitizers/) cover system libraries only, each with
# its reason. Line tables and -O1 keep the builds cheap and the traces exact.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:?usage: sanitize.sh asan|tsan}"
case "$kind" in
  asan) flags="address,undefined"; extra=(-DBATCHLINE_BENCH=ON -DBATCHLINE_FUZZ=ON) ;;
  tsan) flags="thread"; extra=(-DBATCHLINE_BENCH=OFF -DBATCHLINE_FUZZ=OFF) ;;
  *) echo "sanitize.sh: unknown kind '$kind' (asan or tsan)" >&2; exit 2 ;;
esac
dir="build-$kind"
# The same options for the programs the build runs (pictures, test
# discovery, fuzz seeds) as for the tests.
supp="$PWD/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1"

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Paths inside the tree are cached relative to it, so another clone of the
# same sources (a CI run) finds the objects already built.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DBATCHLINE_SANITIZE="$flags" "${extra[@]}" "${launcher[@]}" >/dev/null
targets=(all)
if [ "$kind" = tsan ]; then targets=(batchline_suite); fi
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
echo "== test suite under $kind"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
