#!/usr/bin/env bash
# Fills a station working folder with the demo bench's data, made by our
# own tools: firmware images (normal in the folder itself, golden in gdfw/)
# for every chip series on scripts/benches/demo.json, the sample
# configuration files in configure/, a CD-ROM image, a disk image, a preload
# folder, and the window's settings for a first run (firmware and
# configuration page, advancing serials, CSV log, statistics on).
# What is there already is kept, so the operator's choices survive re-runs.
# usage: make_station.sh STATION_DIR   (needs build/cli/batchline-cli)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cli="$repo/build/cli/batchline-cli"
station="$1"
mkdir -p "$station/configure" "$station/gdfw" "$station/preload/drivers"
cd "$station"

# Configuration files: the repository's samples.
for cfg in "$repo"/configure/*.cfg; do
  [ -e "configure/$(basename "$cfg")" ] || cp "$cfg" configure/
done

# Firmware: one normal (1.1.0, above what the bench runs) and one golden
# (1.0.0, at 512 KiB so that it fits the smallest flash) image per series.
# name:chip code of the series (KX5530B series 3, XPE0612 series 4,
# KX5515-VAA series 7, KX5515-VB series 8).
payload="$(mktemp)"
trap 'rm -f "$payload"' EXIT
head -c 65536 /dev/zero | tr '\0' '\132' >"$payload"
for entry in KX5530B:3 XPE0612:3 KX5515-VAA:21 KX5515-VB:22; do
  name="${entry%%:*}"
  code="${entry##*:}"
  normal="${name}_1.1.0.bin"
  golden="gdfw/${name}_golden_1.0.0.bin"
  [ -e "$normal" ] || "$cli" image pack --out "$normal" --payload "$payload" --magic normal \
    --chip-code "$code" --version 1.1.0 --date 20250601 >/dev/null
  if [ ! -e "$golden" ]; then
    head -c 8192 "$payload" >"$payload.golden"
    "$cli" image pack --out "$golden" --payload "$payload.golden" --magic golden --chip-code "$code" \
      --version 1.0.0 --date 20250101 --region-a "0:0x80000:$((8192 + 2048))" >/dev/null
    rm -f "$payload.golden"
  fi
done

# A CD-ROM image, a disk image and a preload folder.
[ -e demo_cdrom.iso ] && [ -e demo_disk.img ] || python3 "$repo/scripts/demo/make_media.py" demo_cdrom.iso demo_disk.img
[ -e preload/README.txt ] || printf 'Preloaded by the Batchline demo.\n' >preload/README.txt
[ -e "preload/Quick Start Guide.txt" ] || printf 'Plug in, copy, done.\n' >"preload/Quick Start Guide.txt"
[ -e preload/drivers/setup.inf ] || printf '; demo driver\n' >preload/drivers/setup.inf

# The window's settings (named after the program) for a first run, and
# statistics switched on.
if [ ! -e batchline-sim.ini ]; then
  # Parallel, golden mode, steps firmware and configuration page; serials
  # increment; rows shown: configuration, firmware, golden firmware.
  cat >batchline-sim.ini <<'INI'
[General]
UpdateSettings=771
PGSettings=257
ViewSettings=7
CSV=1
CfgSel=configure/KX5530.cfg
FwFlashBinSel=KX5530B_1.1.0.bin
FwGoldenBinSel=gdfw/KX5530B_golden_1.0.0.bin
IsoSel=demo_cdrom.iso
ImgSel=demo_disk.img
PreloadSel=preload
DiskPartition=GPT
DiskFormat=exFAT
DiskVolLabel=My USB
INI
fi
if [ ! -e APP_NAME.ini ]; then
  printf '[MP_STATISTIC]\nTotal=0\nPass=0\nFail=0\nPassRate=0\n' >APP_NAME.ini
fi
