#!/usr/bin/env bash
# A long fuzzing campaign outside CI: every libFuzzer target in turn, at low
# priority, for SECONDS each (default 600), on its corpus, which grows. Prints
# executions and findings per target and the total; a finding's input is
# kept in OUT/ (default fuzz-campaign/ in the build folder) and replays with
#   BUILD_DIR/fuzz/fuzz_NAME OUT/crash-...
#   bash scripts/fuzz-campaign.sh [SECONDS] [BUILD_DIR] [TARGET...]
# BUILD_DIR defaults to build-asan (scripts/sanitize.sh asan builds it);
# no TARGET means every target.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
dir="$(realpath -m "${2:-build-asan}")"
shift 2 2>/dev/null || shift $#
out="${OUT:-$dir/fuzz-campaign}"
mkdir -p "$out"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$dir/fuzz" && ls fuzz_* | grep -v '\.' | sort)
fi
export ASAN_OPTIONS="detect_leaks=1" QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
total=0
findings=0
printf '%-22s %14s %9s\n' target executions findings
for target in "${targets[@]}"; do
  log="$out/${target}.log"
  nice -n 19 "$dir/fuzz/$target" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$out/${target}-" -timeout=60 -rss_limit_mb=2048 \
    "$dir/fuzz/corpus_${target#fuzz_}" >"$log" 2>&1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # A crash, leak, time-out or memory blow-up; a "slow unit" is only noted
  # (a paused or starved campaign makes any unit slow).
  found=$(grep -cE 'Test unit written to .*-(crash|leak|timeout|oom)-' "$log")
  printf '%-22s %14s %9s\n' "$target" "${runs:-0}" "$found"
  total=$((total + ${runs:-0}))
  findings=$((findings + found))
done
printf '%-22s %14s %9s\n' total "$total" "$findings"
[ "$findings" -eq 0 ]
