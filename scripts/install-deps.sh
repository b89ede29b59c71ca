#!/usr/bin/env bash
# Installs the Debian 12 packages Batchline builds and tests with.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qtbase5-dev qtbase5-dev-tools \
  libboost-dev zlib1g-dev libssl-dev libudev-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev \
  fdisk exfatprogs ntfs-3g dosfstools >/dev/null
# Optional: udisks2 mounts formatted volumes where the desktop expects them;
# without it the program mounts them below a folder of its own.
