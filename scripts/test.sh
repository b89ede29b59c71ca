#!/usr/bin/env bash
# Installs, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# A short libFuzzer run of every fuzz target (clang build in build-fuzz/).
bash scripts/fuzz-short.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
# The Linux backend against a real kernel in a virtual machine (docs/vm-test.md).
bash scripts/vm-test.sh
