#!/usr/bin/env bash
# Takes a screenshot of batchline-sim on the default simulated bench under
# a virtual display: docs/window-start.png. Needs a build (scripts/build.sh)
# and xvfb and imagemagick (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
station="$(mktemp -d)"
trap 'rm -rf "$station"' EXIT
# A working folder laid out as a station has it.
cp -r configure "$station/"
mkdir -p "$station/gdfw"
cd "$station"
xvfb-run -a -s "-screen 0 800x500x24" bash -c '
  "$0/build/app/src/ui/batchline-sim" >/dev/null 2>&1 &
  pid=$!
  sleep 6
  import -window root -crop 480x320+0+0 "$0/docs/window-start.png"
  kill $pid
' "$repo"
echo "docs/window-start.png"
