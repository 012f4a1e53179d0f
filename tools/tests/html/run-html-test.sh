#!/usr/bin/env bash
# Opens the page of quarvel-check --html in headless Chromium (playwright-core, no browser
# download): the page loads without network or script, shows the summary and the marked cells,
# and its screenshot is kept in WORK_DIR as the test's artefact.
#   run-html-test.sh QUARVEL_CHECK FIXTURES_DIR WORK_DIR
# Exits 77 (skipped) when chromium or node is not installed.
set -euo pipefail
check="$1"
fixtures="$2"
work_dir="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
modules="$here/../../../LumbraExtension/tests/e2e"

executable="${LUMBRA_CHROMIUM:-$(command -v chromium || true)}"
if [ -z "$executable" ] || [ ! -x "$executable" ]; then
  echo "html: chromium is not installed; skipped"
  exit 77
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "html: node and npm are not installed; skipped"
  exit 77
fi
mkdir -p "$work_dir"
# The same locked modules as the extension's browser tests.
if ! cmp -s "$modules/package-lock.json" "$work_dir/package-lock.json" ||
   [ ! -d "$work_dir/node_modules/playwright-core" ]; then
  cp "$modules/package.json" "$modules/package-lock.json" "$work_dir/"
  (cd "$work_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
     npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/page.e2e.mjs" "$work_dir/"
rm -f "$work_dir/report.html" "$work_dir/report.png"
status=0
"$check" --html "$work_dir/report.html" "$fixtures" > /dev/null || status=$?
if [ "$status" -ne 1 ]; then
  echo "html: quarvel-check exited $status, not 1 (the fixtures hold faults)"
  exit 1
fi
export LUMBRA_CHROMIUM="$executable"
cd "$work_dir"
exec node --test --test-concurrency=1 page.e2e.mjs
