#!/usr/bin/env bash
# Builds the programs and plays one in a window: ./play.sh [intro|fontdemo] [options...]
# Without a display the program renders a headless run to intro.gif (or fontdemo.gif) instead;
# the user's own options (--until, --keys, --record, ...) replace the defaults of that run.
set -euo pipefail
start_dir=$PWD
cd "$(dirname "$0")"
repo=$PWD
# The build writes into build/play; a read-only checkout cannot take it.
if ! mkdir -p build/play 2>/dev/null || [ ! -w build/play ]; then
  echo "play.sh: the build needs a writable checkout; $repo/build/play cannot be written" >&2
  exit 1
fi
bash scripts/setup.sh play
# The programs only: playing needs neither GoogleTest nor Benchmark.
cmake --preset play >/dev/null
cmake --build --preset play --target intro fontdemo
program=intro
if [ "${1:-}" = intro ] || [ "${1:-}" = fontdemo ]; then
  program=$1
  shift
fi
cd "$start_dir"
# The program plays as play.sh plays (--play): in a window, or without a display headless
# into PROGRAM.gif here, with the defaults that it documents under --help.
exec "$repo/build/play/bin/$program" --play "$@"
