#!/usr/bin/env bash
# Takes docs/window-socket-labels.png: batchline-sim on a bench of sixteen
# bridges on two eight-port hubs (scripts/benches/sixteen.json) under a
# virtual display, with the fixture's socket labels in a station folder of
# its own. The second hub's cable runs the other way along the fixture, so
# its sockets 9 to 16 sit on ports 8 down to 1: the rows, in USB order,
# show which socket each bridge is in; the tool tip of one row shows its
# socket, USB port path and Linux names. Needs batchline-sim built
# (scripts/build.sh) and xvfb, imagemagick and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
station="$(mktemp -d)"
trap 'rm -rf "$station"' EXIT
mkdir -p "$station/root/etc/batchline"
sockets=""
for port in 1 2 3 4 5 6 7 8; do sockets+=" 1-1.$port=$port"; done
for port in 8 7 6 5 4 3 2 1; do sockets+=" 1-2.$port=$((17 - port))"; done
echo "sockets =$sockets" >"$station/root/etc/batchline/station.conf"
cd "$station"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  repo="$0"
  "$repo/build/app/src/ui/batchline-sim" --bench "$repo/scripts/benches/sixteen.json" --station-root root \
    >window.log 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window="$(timeout 30 xdotool search --sync --onlyvisible --name "Kavora Batchline")" ||
    { cat window.log >&2; exit 1; }
  xdotool windowsize --sync "$window" 640 660
  sleep 6  # the first search and the device queries
  # The pointer rests on socket 14 long enough for its tool tip (the socket,
  # its USB port path and its Linux names) to show.
  xdotool windowfocus --sync "$window"
  xdotool mousemove --sync 100 420
  sleep 0.5
  xdotool mousemove --sync 120 430
  sleep 3
  import -window root -crop 640x660+0+0 +repage "$repo/docs/window-socket-labels.png"
' "$repo"
echo "docs/window-socket-labels.png"
