#!/usr/bin/env bash
# The main job: installs what Batchline needs, builds the two programs it
# starts, fills a station working folder (demo-station/) with demo data and
# opens the operator's window on the demo bench of eight bridges. Without a
# display it runs the same production run headless with batchline-cli and
# prints the result table. Re-runs keep the folder, its settings and the
# bridges' state (demo-station/.sim-state); remove the folder to start over.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
bench="$repo/scripts/benches/demo.json"
station="$repo/demo-station"
bash scripts/install-deps.sh
bash scripts/build.sh batchline-sim batchline-cli
bash scripts/demo/make_station.sh "$station"
cd "$station"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== batchline-sim on $bench, working folder $station"
  exec "$repo/build/app/src/ui/batchline-sim" --bench "$bench" --sim-state "$station/.sim-state"
fi

# No display: what "Update Device" does in the window's first run, on the
# bridges "All Devices" holds there (the KX5530B bridges), in parallel.
cli=("$repo/build/cli/batchline-cli" --bench "$bench" --sim-state "$station/.sim-state")
echo "== bridges on the demo bench"
"${cli[@]}" list 2>/dev/null
devices=()
while IFS=$'\t' read -r _name path model _rest; do
  case "$model" in KX5530B\ *) devices+=(--device "$path") ;; esac
done < <("${cli[@]}" list 2>/dev/null)
echo "== no display: a production run over the KX5530B bridges (firmware in golden mode, configuration page)"
status=0
"${cli[@]}" "${devices[@]}" run --steps fw,pg --parallel --golden gdfw/KX5530B_golden_1.0.0.bin \
  --fw KX5530B_1.1.0.bin --cfg configure/KX5530.cfg --increment-serial --csv 2>/dev/null || status=$?
echo "== CSV log: $station/csv_log"
exit "$status"
