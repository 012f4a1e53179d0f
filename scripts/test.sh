#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh           the default build (build/)
#   scripts/test.sh asan      the AddressSanitizer/UBSan build (build-asan/)
# The default build then builds the Debian package (scripts/package.sh, lintian included), tests
# it installed on this machine and purged again (packaging/tests/installed-package.sh, needs root
# or sudo; LUMBRA_PACKAGE_TEST=0 skips both), and runs every fuzz target briefly
# (scripts/fuzz.sh, LUMBRA_FUZZ_SECONDS each, 30 by default; 0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
jobs="${LUMBRA_JOBS:-$(nproc)}"

scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"

if [ "$preset" = default ] && [ "${LUMBRA_PACKAGE_TEST:-1}" != 0 ]; then
  scripts/package.sh
  packaging/tests/installed-package.sh build-package/lumbra_*.deb build/LumbraExtension/e2e
fi

if [ "$preset" = default ] && [ "${LUMBRA_FUZZ_SECONDS:-30}" != 0 ]; then
  scripts/fuzz.sh "${LUMBRA_FUZZ_SECONDS:-30}"
fi
