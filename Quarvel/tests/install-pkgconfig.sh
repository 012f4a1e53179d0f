#!/usr/bin/env bash
# Installs the build into a staging folder and builds small callers of the libraries with nothing
# but what pkg-config says, then runs it against the installed resource bundle.
set -euo pipefail
build_dir="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build_dir" --prefix /opt/lumbra >/dev/null
prefix="$stage/opt/lumbra"
pc_dir="$(dirname "$(find "$prefix" -name quarvel.pc -print -quit)")"

# The public headers sit in folders of their own, none loose in include/.
test -f "$prefix/include/quarvel/CLICsvConvXML.h"
test -f "$prefix/include/pemmet/CLAppGroupsOperation.h"
if loose="$(find "$prefix/include" -maxdepth 1 -type f | grep .)"; then
  echo "headers loose in include/: $loose" >&2
  exit 1
fi

cat >"$stage/caller.cpp" <<'CPP'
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
# shellcheck disable=SC2046
g++ -std=c++20 "$stage/caller.cpp" -o "$stage/caller" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs quarvel) -Wl,-rpath,"$pc_dir/.."
bundle="$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=bundledir quarvel)"
test -d "$bundle/AccountTitle"
output="$("$stage/caller" "$(dirname "$0")/../../samples/detail/HOI010_4.0.csv")"
echo "$output"
test "$output" = "S_OK 1"

# The shared-container library the same way: its headers under pemmet/, its flags from pemmet.pc.
cat >"$stage/pemmet-caller.cpp" <<'CPP'
#include <pemmet/CLStoreError.h>
#include <cstdio>
int main() {
    std::puts(CLStoreError::make().domain.c_str());
    return 0;
}
CPP
# shellcheck disable=SC2046
g++ -std=c++20 "$stage/pemmet-caller.cpp" -o "$stage/pemmet-caller" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs pemmet) -Wl,-rpath,"$pc_dir/.."
test "$("$stage/pemmet-caller")" = "HE00242E"
