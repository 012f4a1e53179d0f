#!/usr/bin/env bash
# The Debian package as a user gets it: installs it on this machine with apt-get, checks what it
# put where, runs quarvel-check from /usr/bin, builds a caller with nothing but pkg-config, visits
# the demo page in headless Chromium and Firefox through the system-wide native messaging
# manifests, then purges the package and checks that nothing of it is left.
#   installed-package.sh DEB E2E_WORK_DIR
# E2E_WORK_DIR holds (or gets, by npm ci) the browser tests' node modules. Needs root or sudo.
# Refuses to start when a package named lumbra is installed already, so that it never removes an
# install it did not make.
set -euo pipefail
deb="$(realpath "$1")"
e2e_work="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
host_name="jp.vell.lumbra.extension"
mime_cache=/usr/share/applications/mimeinfo.cache

passed=0
failed=0
skipped=0
check() {
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}

if dpkg-query -W -f='${Status}' lumbra 2>/dev/null | grep -q 'installed'; then
  echo "installed-package: lumbra is installed already; purge it first (apt-get purge lumbra)" >&2
  exit 1
fi

scratch="$(mktemp -d)"
purge() {
  if dpkg-query -W -f='${Status}' lumbra 2>/dev/null | grep -q 'installed'; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq lumbra >/dev/null
  fi
}
trap 'purge; rm -rf "$scratch"' EXIT

# The package's paths, and which of them the system had before (shared folders such as /usr/bin).
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' |
  sort >"$scratch/paths"
while read -r p; do
  if [ -e "$p" ] || [ -L "$p" ]; then echo "$p"; fi
done <"$scratch/paths" >"$scratch/existing-before"

DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$deb" >/dev/null
echo "installed $(dpkg-query -W -f='${Package} ${Version} ${Architecture}' lumbra)"

# --- where things are -------------------------------------------------------------------------
has_all() { for f in "$@"; do [ -e "$f" ] || { echo "missing: $f" >&2; return 1; }; done; }
check "programs in /usr/bin" has_all /usr/bin/lumbra /usr/bin/lumbra-extension /usr/bin/quarvel-check
soname_is() {
  readelf -d "$1" | grep -q "(SONAME).*\[$2\]" && ! readelf -d "$1" | grep -Eq '\((RPATH|RUNPATH)\)'
}
for lib in Quarvel Pemmet Ossmer; do
  check "lib$lib.so.1 in /usr/lib/$multiarch with its SONAME, no search path" \
    soname_is "/usr/lib/$multiarch/lib$lib.so.1" "lib$lib.so.1"
done
check "public headers under include/quarvel and include/pemmet" \
  has_all /usr/include/quarvel/CLICsvConvXML.h /usr/include/quarvel/CLICsvConvResultXML.h \
          /usr/include/pemmet/CLAppGroupsOperation.h
check "no header loose in /usr/include" \
  bash -c '! ls /usr/include/CLICsvConvXML.h /usr/include/CLAppGroupsOperation.h 2>/dev/null'
check "the resource bundle in /usr/share/quarvel" \
  has_all /usr/share/quarvel/Quarvel.bundle/AccountTitle /usr/share/quarvel/Quarvel.bundle/Xbrl
check "dependencies computed from the binaries" \
  bash -c "dpkg-query -W -f='\${Depends}' lumbra | grep -q libxerces-c && \
           dpkg-query -W -f='\${Depends}' lumbra | grep -q libicu"
manifest_names_host() { grep -q "\"path\": \"/usr/bin/lumbra-extension\"" "$1/$host_name.json"; }
for dir in /etc/chromium/native-messaging-hosts /etc/opt/chrome/native-messaging-hosts \
           /usr/lib/mozilla/native-messaging-hosts; do
  check "native messaging manifest in $dir names /usr/bin/lumbra-extension" manifest_names_host "$dir"
done
check "the manifests under /etc are conffiles" \
  bash -c "dpkg-query -W -f='\${Conffiles}' lumbra | grep -c '$host_name.json' | grep -qx 2"
check "x-scheme-handler/lumbra in the desktop database" \
  grep -q '^x-scheme-handler/lumbra=.*jp\.vell\.Lumbra\.desktop' "$mime_cache"

# --- the checker from /usr/bin, with the installed bundle ---------------------------------------
export LANG=ja_JP.UTF-8 TZ=Asia/Tokyo
unset QUARVEL_BUNDLE_PATH
check "quarvel-check: a conforming statement" bash -c \
  '[ "$(/usr/bin/quarvel-check --json detail2 "$0/samples/detail/HOI010_4.0.csv" 4.0)" = \
     "{\"Result\":\"S_OK\",\"DetailErrorInfo\":\"\",\"Conformity\":1}" ]' "$source_dir"
check "quarvel-check: content errors found, said in Japanese under a Japanese locale" bash -c \
  '/usr/bin/quarvel-check detail2 "$0/samples/detail/HOI020_4.0_content-errors.csv" 4.0 |
     grep -q "適合区分: 2"' "$source_dir"
check "quarvel-check: content errors found, said in English when asked" bash -c \
  '/usr/bin/quarvel-check --lang en detail2 "$0/samples/detail/HOI020_4.0_content-errors.csv" 4.0 |
     grep -q "Conformity: 2"' "$source_dir"
check "quarvel-check: a complete folder of financial statements" \
  /usr/bin/quarvel-check xbrl "$source_dir/samples/xbrl/complete" 3.0

# --- a caller built with pkg-config alone ------------------------------------------------------
cat >"$scratch/caller.cpp" <<'CPP'
#include <quarvel/CLICsvConvXML.h>
#include <cstdio>
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    CLICsvConvXML conv;
    auto result = conv.CsvCheckToDetailAccountTitle2(argv[1], "4.0");
    if (!result) return 3;
    std::printf("%s %lld\n", result->Result.c_str(), static_cast<long long>(result->Conformity));
    return 0;
}
CPP
build_caller() {
  # shellcheck disable=SC2046
  g++ -std=c++20 "$scratch/caller.cpp" -o "$scratch/caller" $(pkg-config --cflags --libs quarvel) &&
    [ "$("$scratch/caller" "$source_dir/samples/detail/HOI010_4.0.csv")" = "S_OK 1" ]
}
check "a caller of <quarvel/CLICsvConvXML.h> built with pkg-config quarvel runs" build_caller
cat >"$scratch/pemmet-caller.cpp" <<'CPP'
#include <pemmet/CLStoreError.h>
#include <cstdio>
int main() {
    std::puts(CLStoreError::make().domain.c_str());
    return 0;
}
CPP
build_pemmet_caller() {
  # shellcheck disable=SC2046
  g++ -std=c++20 "$scratch/pemmet-caller.cpp" -o "$scratch/pemmet-caller" \
      $(pkg-config --cflags --libs pemmet) &&
    [ "$("$scratch/pemmet-caller")" = "HE00242E" ]
}
check "a caller of <pemmet/CLStoreError.h> built with pkg-config pemmet runs" build_pemmet_caller

# --- the demo page through the installed native host -------------------------------------------
e2e() {
  local what="$1" browser="$2" rc=0
  LUMBRA_E2E_INSTALLED=1 "$source_dir/LumbraExtension/tests/e2e/run-e2e.sh" /usr - "$e2e_work" \
    "$browser" || rc=$?
  if [ "$rc" -eq 77 ]; then
    skipped=$((skipped + 1))
    echo "skipped: $what ($browser is missing)"
  else
    check "$what" test "$rc" -eq 0
  fi
}
e2e "headless Chromium visit through /etc/chromium/native-messaging-hosts" chromium
e2e "headless Firefox ESR visit through /usr/lib/mozilla/native-messaging-hosts" firefox

# --- purge: nothing of the package is left -----------------------------------------------------
DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq lumbra >/dev/null
check "the package is gone from dpkg's database" \
  bash -c '! dpkg-query -W -f="\${Status}" lumbra 2>/dev/null | grep -q installed'
left_over() {
  local left=0
  while read -r p; do
    if { [ -e "$p" ] || [ -L "$p" ]; } && ! grep -qxF "$p" "$scratch/existing-before"; then
      echo "left after purge: $p" >&2
      left=1
    fi
  done <"$scratch/paths"
  return "$left"
}
check "no file or folder of the package is left" left_over
check "x-scheme-handler/lumbra left the desktop database" \
  bash -c "! grep -q 'jp\.vell\.Lumbra\.desktop' '$mime_cache' 2>/dev/null"

echo "installed-package: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
