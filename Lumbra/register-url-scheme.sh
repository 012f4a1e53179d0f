#!/bin/sh
# Registers lumbra as the desktop's handler of Lumbra:// URLs for the current user, so that
# xdg-open 'Lumbra://...' starts or wakes it.
#   register-url-scheme.sh DESKTOP_FILE
set -eu
desktop_file="${1:?usage: register-url-scheme.sh DESKTOP_FILE}"
name="$(basename "$desktop_file")"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"

mkdir -p "$applications"
cp "$desktop_file" "$applications/$name"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
xdg-mime default "$name" x-scheme-handler/lumbra
