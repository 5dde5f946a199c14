#!/usr/bin/env bash
# Builds the programs and plays one in a window: ./play.sh [intro|fontdemo] [options...]
# Without a display it renders a headless run to intro.gif (or fontdemo.gif) instead.
set -euo pipefail
start_dir=$PWD
cd "$(dirname "$0")"
repo=$PWD
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target intro fontdemo
program=intro
case "${1:-}" in
  intro|fontdemo) program=$1; shift ;;
esac
binary="$repo/build/release/bin/$program"
cd "$start_dir"

status=3
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  set +e
  "$binary" "$@"
  status=$?
  set -e
fi
[ "$status" -eq 3 ] || exit "$status"  # 3: no window could be opened

# No display: the first cycle (title, greetings, the next title, Esc, fade-out, credit) or
# the font demo's picture, recorded headless.
gif="$start_dir/$program.gif"
echo "$program: no display here; rendering a headless run to $gif"
if [ "$program" = intro ]; then
  keys=12.5:down:esc  # the next title pass begins at about 12 s on the default machine
else
  keys=3:tap:space
fi
"$binary" --headless --keys "$keys" --until 60 --record "$gif" "$@"
echo "$program: the recording is $gif"
