#!/usr/bin/env bash
# Installs the build into a staging folder and builds a small caller of the library with nothing
# but what pkg-config says, then runs it against the installed resource bundle.
set -euo pipefail
build_dir="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build_dir" --prefix /opt/lumbra >/dev/null
prefix="$stage/opt/lumbra"
pc_dir="$(dirname "$(find "$prefix" -name quarvel.pc -print -quit)")"

cat >"$stage/caller.cpp" <<'CPP'
#include <CLICsvConvXML.h>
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
