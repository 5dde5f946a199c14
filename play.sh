#!/usr/bin/env bash
# Builds the programs and plays one in a window: ./play.sh [intro|fontdemo] [options...]
# Without a display it renders a headless run to intro.gif (or fontdemo.gif) instead; the
# user's own options (--until, --keys, --record, ...) replace the defaults of that run.
set -euo pipefail
start_dir=$PWD
cd "$(dirname "$0")"
repo=$PWD
bash scripts/setup.sh play
# The programs only: playing needs neither GoogleTest nor Benchmark.
cmake --preset play >/dev/null
cmake --build --preset play --target intro fontdemo
program=intro
case "${1:-}" in
  intro|fontdemo) program=$1; shift ;;
esac
binary="$repo/build/play/bin/$program"
cd "$start_dir"

status=3
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  set +e
  "$binary" "$@"
  status=$?
  set -e
fi
[ "$status" -eq 3 ] || exit "$status"  # 3: no window could be opened

# No display: the user's options, and for each one not given, play.sh's default.
given=" "
machine_options=()  # what sets the emulated machine and its speed, for timing the intro's cycle
pending=
for word in "$@"; do
  if [ -n "$pending" ]; then
    # A font that is a pipe can be read once only: the run gets it, the timing does without.
    if [ "$pending" != --rom-font ] || [ -f "$word" ]; then machine_options+=("$pending" "$word"); fi
    pending=
    continue
  fi
  case "$word" in
    -h|--help|--version) exec "$binary" "$@" ;;  # prints, runs nothing
    --*) given+="${word%%=*} " ;;
  esac
  case "$word" in
    --machine|--cycles|--speed|--video-bus|--memory|--rom-font) pending=$word ;;
    --machine=*|--cycles=*|--speed=*|--video-bus=*|--memory=*) machine_options+=("$word") ;;
    --rom-font=*) if [ -f "${word#*=}" ]; then machine_options+=("$word"); fi ;;
  esac
done
is_given() { [[ "$given" == *" $1 "* ]]; }

defaults=()
is_given --headless || defaults+=(--headless)
is_given --record || defaults+=(--record "$start_dir/$program.gif")
until_default=60
if ! is_given --keys; then
  if [ "$program" = intro ]; then
    first_cycle=$(bash "$repo/scripts/intro_first_cycle.sh" "$binary" "${machine_options[@]}")
    if [ -n "$first_cycle" ]; then
      defaults+=(--keys "${first_cycle% *}")
      until_default=${first_cycle#* }
    else
      echo "$program: its first cycle takes more than 600 emulated seconds here; recording 60 s"
    fi
  else
    defaults+=(--keys 3:tap:space)
  fi
fi
is_given --until || defaults+=(--until "$until_default")

echo "$program: no display here; running it headless"
exec "$binary" "${defaults[@]}" "$@"
