#!/usr/bin/env bash
# Installs, builds and runs Batchline on the built-in simulated bench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
echo "== bridges on the simulated bench"
./build/cli/batchline-cli --sim list
