#!/usr/bin/env bash
# Checks the WebExtension as Firefox would load it: installs web-ext into WORK_DIR with npm ci
# when the lock file changed, then runs "web-ext lint" over EXTENSION_DIR. Errors fail the test;
# warnings and notices are printed only.
#   run-lint.sh EXTENSION_DIR WORK_DIR
# Exits 77 (skipped) when node or npm is not installed.
set -euo pipefail
extension_dir="$1"
work_dir="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "firefox lint: node and npm are not installed (scripts/setup.sh installs them); skipped"
  exit 77
fi

mkdir -p "$work_dir"
if ! cmp -s "$here/package-lock.json" "$work_dir/package-lock.json" ||
   [ ! -d "$work_dir/node_modules/web-ext" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work_dir/"
  (cd "$work_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

# web-ext exits non-zero on errors only.
cd "$work_dir"
exec node node_modules/web-ext/bin/web-ext.js lint --source-dir "$extension_dir" \
  --no-config-discovery --no-input
