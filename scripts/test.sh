#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh           the default build (build/)
#   scripts/test.sh asan      the AddressSanitizer/UBSan build (build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
jobs="${LUMBRA_JOBS:-$(nproc)}"

scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
