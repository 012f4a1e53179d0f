#!/usr/bin/env bash
# Installs what is needed, builds Lumbra and runs the checker on the bundled sample files.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${LUMBRA_JOBS:-$(nproc)}"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

samples=samples
check=build/bin/quarvel-check
if [ ! -x "$check" ]; then
  echo "demo: the checker is not built yet; running the library tests instead"
  exec ctest --preset default -j "$jobs"
fi

run() {
  echo
  echo "\$ quarvel-check $*"
  "$check" "$@" || echo "(exit status $?)"
}
for sample in "$samples"/detail/*.csv; do
  run detail2 "$sample" 4.0
done
if [ -d "$samples/xbrl" ]; then
  for folder in "$samples"/xbrl/*/; do
    run xbrl "$folder" 3.0
  done
fi
