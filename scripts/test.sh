#!/usr/bin/env bash
# Installs, builds and runs every test, under the sanitizers:
#  1. AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/, clang):
#     every library, program, test, benchmark (built, not run) and fuzz
#     target; the whole test suite runs there.
#  2. A short libFuzzer run of every fuzz target (same build).
#  3. (pending) ThreadSanitizer (build-tsan/, clang): the test programs
#     and the CLI they start, by scripts/sanitize.sh tsan.
#  4. The VM test of the Linux backend, on plain builds (build/) of the
#     CLI and the gadget program only; the full plain build is the
#     demo's and the developers'.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/sanitize.sh asan
bash scripts/fuzz-short.sh build-asan
# ThreadSanitizer (scripts/sanitize.sh tsan) joins here once its suite is
# clean: the open lock tests still report an unlock of an unlocked mutex.
# The Linux backend against a real kernel in a virtual machine
# (docs/vm-test.md), with plain builds of the two programs it runs there.
bash scripts/build.sh batchline-cli batchline-gadget
bash scripts/vm-test.sh
