#!/usr/bin/env bash
# Runs a browser test: installs playwright-core and puppeteer-core (neither downloads a browser)
# into WORK_DIR with npm ci when the lock file changed, then drives Debian's chromium
# (playwright-core) or firefox-esr (puppeteer-core over WebDriver BiDi).
#   run-e2e.sh BUILD_DIR EXTENSION_DIR WORK_DIR [chromium|firefox]
# With LUMBRA_E2E_INSTALLED=1, BUILD_DIR is the install prefix of the package (/usr) and
# EXTENSION_DIR is not read: the test loads the installed extension and the browser finds the
# native host through the system-wide manifest.
# The demo page is served from the folder the build lays out beside WORK_DIR (demo/, with the
# library's messages; LUMBRA_E2E_DEMO_DIR names another). The page as the visit left it is kept
# as WORK_DIR/demo-page-<browser>.png.
# Exits 77 (skipped) when the browser or node is not installed.
set -euo pipefail
build_dir="$1"
extension_dir="$2"
work_dir="$3"
browser="${4:-chromium}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

case "$browser" in
  chromium)
    executable="${LUMBRA_CHROMIUM:-$(command -v chromium || true)}"
    test_file=extension.e2e.mjs ;;
  firefox)
    executable="${LUMBRA_FIREFOX:-$(command -v firefox-esr || command -v firefox || true)}"
    test_file=firefox.e2e.mjs ;;
  *) echo "e2e: unknown browser: $browser" >&2; exit 2 ;;
esac
if [ -z "$executable" ] || [ ! -x "$executable" ]; then
  echo "e2e: $browser is not installed (scripts/setup.sh installs it); skipped"
  exit 77
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "e2e: node and npm are not installed (scripts/setup.sh installs them); skipped"
  exit 77
fi

demo_dir="${LUMBRA_E2E_DEMO_DIR:-$(cd "$(dirname "$work_dir")" && pwd)/demo}"
if [ ! -f "$demo_dir/messages.js" ]; then
  echo "e2e: no demo page with its messages in $demo_dir (built by the target lumbra_demo_page)" >&2
  exit 1
fi

mkdir -p "$work_dir"
if ! cmp -s "$here/package-lock.json" "$work_dir/package-lock.json" ||
   [ ! -d "$work_dir/node_modules/playwright-core" ] ||
   [ ! -d "$work_dir/node_modules/puppeteer-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work_dir/"
  (cd "$work_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
     npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/visit.mjs" "$here/$test_file" "$work_dir/"

export LUMBRA_E2E_BUILD_DIR="$build_dir"
export LUMBRA_E2E_EXTENSION_DIR="$extension_dir"
export LUMBRA_E2E_DEMO_DIR="$demo_dir" LUMBRA_E2E_BROWSER="$browser"
export LUMBRA_E2E_SOURCE_DIR="$(cd "$here/../../.." && pwd)"
export LUMBRA_CHROMIUM="${executable}" LUMBRA_FIREFOX="${executable}"
cd "$work_dir"
exec node --test --test-concurrency=1 "$test_file"
