#!/usr/bin/env bash
# Installs what a purpose needs on a Debian machine (apt, through sudo when not root):
#   bash scripts/setup.sh play   building and playing: compiler, CMake, SDL2, the image and
#                                video libraries, ffmpeg for recording videos
#   bash scripts/setup.sh test   all of that and the test tools (the default): clang,
#                                clang-format, GoogleTest, Benchmark, Xvfb, DOSBox, emscripten,
#                                Chromium, Node.js, the release tools (zip, dpkg-dev, lintian,
#                                desktop-file-utils), and the web pages' test driver
#                                (playwright-core from npm, as locked in tests/host/web/package-lock.json;
#                                it drives the system's chromium and downloads no browser)
# What is already present is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

purpose=${1:-test}
play_packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libgif-dev libcli11-dev
  ffmpeg
)
test_packages=(
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick
  nasm dosbox
  emscripten chromium nodejs
  ccache
  lintian dpkg-dev desktop-file-utils zip unzip man-db
)
case "$purpose" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: bash scripts/setup.sh [play|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# Some Node.js packages bring npm with them; Debian's own comes as a package of its own.
[ "$purpose" != test ] || command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup ($purpose): installing ${missing[*]} and what they depend on"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The driver as locked: a copy of another version (an older checkout's) is replaced.
driver_version() {
  node -p "require('./tests/host/web/$1').$2" 2>/dev/null || true
}
if [ "$purpose" = test ] && [ "$(driver_version node_modules/playwright-core/package.json version)" != \
  "$(driver_version package-lock.json "packages['node_modules/playwright-core'].version")" ]; then
  echo "setup (test): installing the web test driver (npm ci in tests/host/web)"
  (cd tests/host/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
