#!/usr/bin/env bash
# Builds the programs and plays one in a window: ./play.sh [intro|fontdemo] [options...]
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target intro fontdemo
program=intro
case "${1:-}" in
  intro|fontdemo) program=$1; shift ;;
esac
exec "build/release/bin/$program" "$@"
