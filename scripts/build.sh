#!/usr/bin/env bash
# Configures and builds everything, or only the targets named as arguments,
# into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Paths inside the tree are cached relative to it, so another clone of the
# same sources (a CI run) finds the objects already built.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Optional arguments: the targets to build (default: all).
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
