#!/usr/bin/env bash
# Installs, builds and runs every test, under the sanitizers:
#  1. AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/, clang):
#     every library, program, test, benchmark (built, not run) and fuzz
#     target; the whole test suite runs there.
#  2. A short libFuzzer run of every fuzz target (same build).
#  3. ThreadSanitizer (build-tsan/, clang): every program the suite
#     runs (target batchline_suite); the whole test suite runs there.
#  4. The Debian package from plain builds (build/) of the three programs,
#     checked with lintian and unpacked into a scratch root
#     (scripts/package.sh).
#  5. The VM test of the Linux backend, on the package's programs and a
#     plain build of the gadget program; the full plain build is the
#     demo's and the developers'.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/sanitize.sh asan
bash scripts/fuzz-short.sh build-asan
bash scripts/sanitize.sh tsan
# The Linux backend against a real kernel in a virtual machine
# (docs/vm-test.md), with plain builds of the two programs it runs there.
bash scripts/build.sh batchline-cli batchline-gadget
bash scripts/package.sh
bash scripts/vm-test.sh
