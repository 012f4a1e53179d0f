#!/usr/bin/env bash
# Runs the browser test: installs playwright-core (without a browser download) into WORK_DIR
# with npm ci when the lock file changed, then drives Debian's chromium.
#   run-e2e.sh BUILD_DIR EXTENSION_DIR WORK_DIR
# Exits 77 (skipped) when chromium or node is not installed.
set -euo pipefail
build_dir="$1"
extension_dir="$2"
work_dir="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

chromium="${LUMBRA_CHROMIUM:-$(command -v chromium || true)}"
if [ -z "$chromium" ] || [ ! -x "$chromium" ]; then
  echo "e2e: chromium is not installed (scripts/setup.sh installs it); skipped"
  exit 77
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "e2e: node and npm are not installed (scripts/setup.sh installs them); skipped"
  exit 77
fi

mkdir -p "$work_dir"
if ! cmp -s "$here/package-lock.json" "$work_dir/package-lock.json" ||
   [ ! -d "$work_dir/node_modules/playwright-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work_dir/"
  (cd "$work_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/extension.e2e.mjs" "$work_dir/"

export LUMBRA_E2E_BUILD_DIR="$build_dir"
export LUMBRA_E2E_EXTENSION_DIR="$extension_dir"
export LUMBRA_E2E_SOURCE_DIR="$(cd "$here/../../.." && pwd)"
export LUMBRA_CHROMIUM="$chromium"
cd "$work_dir"
exec node --test --test-concurrency=1 extension.e2e.mjs
