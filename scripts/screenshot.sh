#!/usr/bin/env bash
# Takes the pictures of the README: batchline-sim on the demo bench under a
# virtual display, in a fresh station folder made by scripts/demo/make_station.sh,
# before a run (docs/window-before.png), while "Update Device" runs over
# "All Devices" (docs/window-during.png) and after it (docs/window-after.png),
# the statistics panel's yield-per-hour chart of that run
# (docs/window-yield-chart.png),
# then in supervisor mode (Ctrl+Shift+S) with its Others menu open
# (docs/window-supervisor.png, cut from the whole screen so that the open
# menu is in the picture).
# At its first start in the folder the window opens big enough for all
# eight bridges; F6 is pressed with xdotool. Needs batchline-sim and batchline-cli
# built (scripts/build.sh) and xvfb, imagemagick and xdotool
# (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
station="$(mktemp -d)"
trap 'rm -rf "$station"' EXIT
bash scripts/demo/make_station.sh "$station"
cd "$station"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  repo="$0"
  "$repo/build/app/src/ui/batchline-sim" --bench "$repo/scripts/benches/demo.json" --sim-state .sim-state \
    >window.log 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window="$(timeout 30 xdotool search --sync --onlyvisible --name "Kavora Batchline")" ||
    { cat window.log >&2; exit 1; }
  sleep 4  # the first search and the device queries
  import -window "$window" "$repo/docs/window-before.png"
  xdotool windowfocus --sync "$window"
  xdotool key F6
  sleep 2.4
  import -window "$window" "$repo/docs/window-during.png"
  sleep 10
  import -window "$window" "$repo/docs/window-after.png"
  # The "Yield/h" button of the statistics panel, then its chart window.
  xdotool mousemove --window "$window" 445 244 click 1
  chart="$(timeout 10 xdotool search --sync --onlyvisible --name "Yield per hour")"
  sleep 1
  import -window "$chart" "$repo/docs/window-yield-chart.png"
  xdotool windowclose "$chart" 2>/dev/null || xdotool key --window "$chart" Escape
  xdotool key ctrl+shift+s
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The fifth menu of the bar, "Others".
  xdotool mousemove --window "$window" 265 10 click 1
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$repo/docs/window-supervisor.png"
' "$repo"
echo "docs/window-before.png docs/window-during.png docs/window-after.png docs/window-yield-chart.png docs/window-supervisor.png"
