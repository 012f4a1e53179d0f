#!/usr/bin/env bash
# Builds the Debian package lumbra_<version>_<arch>.deb from the tree and checks it with lintian.
#   scripts/package.sh [OUTPUT_DIR]      (default: build-package/)
# The package is built in its own folder (build-package/, prefix /usr, no tests), with Debian's
# compiler and linker flags (dpkg-buildflags, hardening included). Prints the package's path on
# its last line. Fails when lintian reports an error.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="build-package"
out_dir="${1:-$build_dir}"
jobs="${LUMBRA_JOBS:-$(nproc)}"

scripts/setup.sh >/dev/null

# Debian's flags, without debugging information (the package is stripped anyway).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CFLAGS="$(dpkg-buildflags --get CFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /')"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /')"
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS

# Flags are read only when the build folder is first configured: start afresh when they change.
flags_stamp="$CXXFLAGS|$LDFLAGS"
if [ -f "$build_dir/.lumbra-flags" ] && [ "$(cat "$build_dir/.lumbra-flags")" != "$flags_stamp" ]; then
  rm -rf "$build_dir"
fi

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DLUMBRA_PACKAGING=ON \
  -DLUMBRA_REGISTER_URL_SCHEME=OFF \
  -DCMAKE_SKIP_INSTALL_RPATH=ON \
  -DBUILD_TESTING=OFF \
  -DLUMBRA_BUILD_BENCHMARKS=OFF >/dev/null
printf '%s' "$flags_stamp" >"$build_dir/.lumbra-flags"
cmake --build "$build_dir" -j "$jobs"

rm -f "$build_dir"/lumbra_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb="$(ls "$build_dir"/lumbra_*.deb)"
mkdir -p "$out_dir"
if [ "$(cd "$out_dir" && pwd)" != "$(cd "$build_dir" && pwd)" ]; then
  cp "$deb" "$out_dir/"
  deb="$out_dir/$(basename "$deb")"
fi

echo "package: $(dpkg-deb --field "$deb" Package Version Architecture Depends | tr '\n' ' ')"
if command -v lintian >/dev/null; then
  # Errors fail the build; the warnings kept are explained in README.md.
  lintian --fail-on error --tag-display-limit 0 "$deb"
else
  echo "package: lintian is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
echo "$deb"
