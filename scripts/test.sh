#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh           the default build (build/)
#   scripts/test.sh asan      the AddressSanitizer/UBSan build (build-asan/)
# The default build then builds the Debian package (scripts/package.sh, lintian included), tests
# it installed on this machine and purged again (packaging/tests/installed-package.sh, needs root
# or sudo; LUMBRA_PACKAGE_TEST=0 skips both), and runs every fuzz target briefly
# (scripts/fuzz.sh, LUMBRA_FUZZ_SECONDS each, 30 by default; 0 skips them). It also builds the
# conversion library, quarvel-check and their tests once more with the plain forms of the scans
# that take 16 to 64 bytes at a time with SSE2, as a machine without SSE2 builds them, and runs
# those tests (build-portable/; LUMBRA_PORTABLE_TEST=0 skips it; the install test is left out
# there, since that build has no shared-container library to install).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
jobs="${LUMBRA_JOBS:-$(nproc)}"

scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"

if [ "$preset" = default ] && [ "${LUMBRA_PORTABLE_TEST:-1}" != 0 ]; then
  cmake --preset portable
  cmake --build --preset portable -j "$jobs"
  ctest --preset portable -j "$jobs"
fi

if [ "$preset" = default ] && [ "${LUMBRA_PACKAGE_TEST:-1}" != 0 ]; then
  scripts/package.sh
  packaging/tests/installed-package.sh build-package/lumbra_*.deb build/LumbraExtension/e2e
fi

if [ "$preset" = default ] && [ "${LUMBRA_FUZZ_SECONDS:-30}" != 0 ]; then
  scripts/fuzz.sh "${LUMBRA_FUZZ_SECONDS:-30}"
fi
