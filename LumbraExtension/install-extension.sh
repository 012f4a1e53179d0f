#!/usr/bin/env bash
# Registers the native messaging host lumbra-extension with the current user's browsers, so that
# the Lumbra WebExtension can reach it. Run it from the installed tree
# (PREFIX/share/lumbra/extension/install-extension.sh) or from the build tree; it finds the
# program at ../../../bin/lumbra-extension relative to itself.
#
#   install-extension.sh [--browser chromium|chrome|firefox|all] [--user-data-dir DIR] [--uninstall]
#
# --user-data-dir puts the Chromium manifest into DIR/NativeMessagingHosts (a profile started with
# --user-data-dir=DIR reads it there). The extension itself is loaded in the browser
# (Chromium: chrome://extensions, "Load unpacked"): for the service's pages the "webextension"
# folder beside this script; for the demo page on http://127.0.0.1 the build's test copy,
# BUILD/LumbraExtension/webextension-test (the other one does not run on that page).
set -euo pipefail

HOST_NAME="jp.vell.lumbra.extension"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
host_path="$(cd "$here/../../.." && pwd)/bin/lumbra-extension"

browser="all"
user_data_dir=""
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --browser) browser="${2:?--browser needs a value}"; shift 2 ;;
    --user-data-dir) user_data_dir="${2:?--user-data-dir needs a folder}"; shift 2 ;;
    --uninstall) uninstall=1; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-extension: unknown argument: $1" >&2; exit 2 ;;
  esac
done

case "$browser" in
  chromium|chrome|firefox|all) ;;
  *) echo "install-extension: unknown browser: $browser" >&2; exit 2 ;;
esac

if [ "$uninstall" -eq 0 ] && [ ! -x "$host_path" ]; then
  echo "install-extension: native host not found at $host_path" >&2
  exit 1
fi

config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
targets=()
if [ -n "$user_data_dir" ]; then
  targets+=("chromium:$user_data_dir/NativeMessagingHosts")
else
  if [ "$browser" = chromium ] || [ "$browser" = all ]; then
    targets+=("chromium:$config_home/chromium/NativeMessagingHosts")
  fi
  if [ "$browser" = chrome ] || [ "$browser" = all ]; then
    targets+=("chromium:$config_home/google-chrome/NativeMessagingHosts")
  fi
  if [ "$browser" = firefox ] || [ "$browser" = all ]; then
    targets+=("firefox:$HOME/.mozilla/native-messaging-hosts")
  fi
fi

# The manifest path is JSON text: escape backslashes and quotes of the program path.
json_path="$(printf '%s' "$host_path" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g')"

for target in "${targets[@]}"; do
  kind="${target%%:*}"
  dir="${target#*:}"
  manifest="$dir/$HOST_NAME.json"
  if [ "$uninstall" -eq 1 ]; then
    rm -f "$manifest"
    echo "removed $manifest"
    continue
  fi
  mkdir -p "$dir"
  tmp="$(mktemp "$dir/.$HOST_NAME.XXXXXX")"
  # Replace the placeholder literally: the path may hold characters special to sed or awk.
  LUMBRA_JSON_PATH="$json_path" awk '{
      ph = "__LUMBRA_EXTENSION_HOST_PATH__"; path = ENVIRON["LUMBRA_JSON_PATH"]
      while ((i = index($0, ph)) > 0) $0 = substr($0, 1, i - 1) path substr($0, i + length(ph))
      print }' "$here/host-manifests/$kind.json" >"$tmp"
  chmod 0644 "$tmp"
  mv -f "$tmp" "$manifest"
  echo "installed $manifest"
done

if [ "$uninstall" -eq 0 ]; then
  # The pages each copy runs on, as its manifest lists them.
  matches_of() {
    tr -d '\n' <"$1/manifest.json" | sed -n 's/.*"matches": *\[\([^]]*\)\].*/\1/p' | tr -d '" '
  }
  echo "Then load the extension in the browser (Chromium: chrome://extensions, Load unpacked):"
  echo "  for the service's pages ($(matches_of "$here/webextension")):"
  echo "    $here/webextension"
  test_copy="$(cd "$here/../../.." && pwd)/LumbraExtension/webextension-test"
  if [ -f "$test_copy/manifest.json" ]; then
    echo "  for the demo page ($(matches_of "$test_copy")):"
    echo "    $test_copy"
  else
    echo "  the demo page on http://127.0.0.1 needs the test copy of a build tree"
    echo "  (BUILD/LumbraExtension/webextension-test); this installation has none."
  fi
fi
