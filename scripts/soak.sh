#!/usr/bin/env bash
# The fault-injection campaign: seeded production runs of batchline-cli on
# the simulated bench, each device judged from the simulator's own state.
#   scripts/soak.sh                      1000 runs, seeds 1-1000
#   scripts/soak.sh --runs 200 --first-seed 5001
#   scripts/soak.sh --seed 417           replays one run and keeps its folder
# Any other option goes to batchline-soak (see its --help). Builds the
# program first when it is missing. Runs at low priority.
set -euo pipefail
cd "$(dirname "$0")/.."
soak=build/tools/soak/batchline-soak
if [[ ! -x $soak ]]; then
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target batchline-soak
fi
args=("$@")
if [[ ${#args[@]} -eq 0 ]]; then args=(--runs 1000); fi
exec nice -n 10 "$soak" "${args[@]}"
