#!/usr/bin/env bash
# Installs what building, playing and testing need on a Debian machine (apt, through sudo
# when not root), and the web pages' test driver (playwright-core from npm, as locked in
# tests/web/package-lock.json; it drives the system's chromium and downloads no browser).
# What is already present is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libgif-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg
  xvfb xauth xdotool imagemagick
  nasm dosbox
  emscripten chromium nodejs
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# Some Node.js packages bring npm with them; Debian's own comes as a package of its own.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f tests/web/node_modules/playwright-core/package.json ]; then
  echo "Installing the web test driver (npm ci in tests/web)"
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
