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
log="$build/build.log"
echo "demo: building the checker in $build/ (log: $log)"
mkdir -p "$build"
{ cmake --preset demo && cmake --build --preset demo -j "$jobs"; } >"$log" 2>&1 &
builder=$!
# On a terminal, the build's progress on one line.
while [ -t 1 ] && kill -0 "$builder" 2>/dev/null; do
  printf '\rdemo: compiling %s ' "$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1)"
  sleep 2
done
if ! wait "$builder"; then
  tail -n 30 "$log"
  echo "demo: the build failed; the whole log is $log"
  exit 1
fi
[ -t 1 ] && printf '\r%40s\r' ''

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
