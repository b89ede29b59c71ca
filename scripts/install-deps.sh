#!/usr/bin/env bash
# Installs the Debian 12 packages Batchline builds and tests with, the font
# substitutions of the window's style, and this station's UI lock phrases.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5charts5-dev
  libboost-dev zlib1g-dev libssl-dev libudev-dev
  libsqlite3-dev libpq-dev postgresql procps
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fdisk exfatprogs ntfs-3g dosfstools
  # udisks2 with polkit and the system bus: what lets an operator's process
  # format a bridge's disk (the VM test copies them into its guest).
  udisks2 polkitd dbus-daemon dbus-system-bus-common
  fontconfig fonts-liberation fonts-crosextra-carlito fonts-inconsolata
  xvfb xauth imagemagick xdotool python3
  help2man lintian libcap2-bin dpkg-dev)
# Only when something is missing: re-runs stay quick and work offline.
if ! states="$(dpkg-query -W -f='${db:Status-Status}\n' "${packages[@]}" 2>/dev/null)" ||
  [ "$(grep -cx installed <<<"$states")" -ne "${#packages[@]}" ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi
# The style names Windows fonts; fontconfig maps them to free fonts.
$SUDO install -m 0644 app/resources/fonts/60-batchline-fonts.conf /etc/fonts/conf.d/
fc-cache >/dev/null 2>&1 || true
bash scripts/install-lock-phrases.sh
