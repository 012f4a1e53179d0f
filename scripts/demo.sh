#!/usr/bin/env bash
# Shows quarvel-check, the command-line checker, on the bundled samples: it installs only what
# the checker needs (scripts/setup.sh demo), builds the conversion library and the checker alone
# in build-demo/ (no tests, no benchmarks; the test build in build/ is left alone), then checks
# the breakdown-statement samples by their names, fixes one file saved from a spreadsheet into a
# temporary folder and checks a folder of financial statements.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${LUMBRA_JOBS:-$(nproc)}"
build=build-demo

scripts/setup.sh demo
echo "demo: building the library and quarvel-check in $build/ (log: $build/build.log)"
mkdir -p "$build"
if ! { cmake --preset demo && cmake --build --preset demo -j "$jobs"; } >"$build/build.log" 2>&1
then
  tail -n 30 "$build/build.log"
  echo "demo: the build failed; the whole log is $build/build.log"
  exit 1
fi

check="$build/bin/quarvel-check"
fixed="$(mktemp -d "${TMPDIR:-/tmp}/fixed.XXXXXX")"
trap 'rm -rf "$fixed"' EXIT

run() {
  echo
  echo "\$ quarvel-check $*"
  NO_COLOR=1 "$check" "$@" || true
}

echo
echo "quarvel-check checks CSV files for the Korin filing service before upload."
echo "Shown: the samples checked by name, a spreadsheet's file fixed, statements."
run samples/detail
run fix samples/fix/HOI030_4.0.csv "$fixed/HOI030_4.0.csv"
run samples/xbrl/faults
