#!/usr/bin/env bash
# Installs the Debian packages that Lumbra needs. Safe to run again: it installs only what is
# missing.
#   scripts/setup.sh          everything for building, testing and packaging (scripts/test.sh)
#   scripts/setup.sh demo     only what the conversion library and quarvel-check need
#                             (scripts/demo.sh)
set -euo pipefail
profile="${1:-test}"

# What the conversion library and the checker need to build and run.
packages=(
  build-essential cmake ninja-build pkg-config
  libxerces-c-dev libicu-dev nlohmann-json3-dev locales tzdata
)
case "$profile" in
  demo) ;;
  test)
    packages+=(
      git libgtest-dev libgmock-dev googletest libbenchmark-dev
      libplist-dev libgtk-3-dev
      clang-format xvfb xauth xdg-utils python3
      chromium firefox-esr
      fonts-ipafont-gothic
      dpkg-dev file lintian desktop-file-utils
      clang libclang-rt-14-dev llvm
    )
    # The browser test needs node and npm; a machine that has them from elsewhere keeps its own.
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
      packages+=(nodejs npm)
    fi
    ;;
  *) echo "setup: unknown profile: $profile (demo or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# Era names and Japanese date texts come from the ja_JP locale.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  else
    $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
  fi
fi
