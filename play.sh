#!/usr/bin/env bash
# Builds the programs and plays one in a window: ./play.sh [intro|fontdemo] [options...]
# Without a display it renders a headless run to intro.gif (or fontdemo.gif) instead; the
# user's own options (--until, --keys, --record, ...) replace the defaults of that run. Every
# message about the options is the program's own: play.sh asks it before it says anything.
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
case "${1:-}" in
  intro|fontdemo) program=$1; shift ;;
esac
binary="$repo/build/play/bin/$program"
cd "$start_dir"

status=3
window_tried=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  window_tried=1
  set +e
  "$binary" "$@"
  status=$?
  set -e
fi
[ "$status" -eq 3 ] || exit "$status"  # 3: no window could be opened

# No display: the user's options, and for each one not given, play.sh's default.
given=" "
machine_options=()  # what sets the emulated machine and its speed, for timing the intro's cycle
window_option=      # one that only a window can follow
pending=
for word in "$@"; do
  if [ -n "$pending" ]; then
    # A font that is a pipe can be read once only: the run gets it, the timing does without.
    if [ "$pending" != --rom-font ] || [ -f "$word" ]; then machine_options+=("$pending" "$word"); fi
    pending=
    continue
  fi
  case "$word" in
    --help|--help=*|--version|--version=*) exec "$binary" "$@" ;;  # the program's: prints, runs nothing
    --*) given+="${word%%=*} " ;;
  esac
  case "$word" in
    --machine|--cycles|--speed|--video-bus|--memory|--rom-font) pending=$word ;;
    --machine=*|--cycles=*|--speed=*|--video-bus=*|--memory=*) machine_options+=("$word") ;;
    --rom-font=*) if [ -f "${word#*=}" ]; then machine_options+=("$word"); fi ;;
    --fullscreen*|--integer-scaling*|--window-scale*|--capture-dir*|--pause-on-focus-loss*|--present-log*)
      window_option=${word%%=*} ;;
  esac
done
is_given() { [[ "$given" == *" $1 "* ]]; }
# Asked for a window: the program itself says why there is none (or has said it already).
if [ -n "$window_option" ] && ! is_given --headless; then
  [ "$window_tried" -eq 0 ] || exit 3
  exec "$binary" "$@"
fi

defaults=()
is_given --headless || defaults+=(--headless)
is_given --record || defaults+=(--record "$start_dir/$program.gif")
# The program reads the options first, with stand-ins for the defaults still to be found:
# a bad or repeated one is its own one line, and nothing runs.
checked=("${defaults[@]}")
is_given --keys || checked+=(--keys 0:tap:esc)
is_given --until || checked+=(--until 60)
VKR_CHECK_OPTIONS=1 "$binary" "${checked[@]}" "$@" || exit $?

until_default=60
if ! is_given --keys; then
  if [ "$program" = intro ]; then
    cycle_status=0
    first_cycle=$(bash "$repo/scripts/intro_first_cycle.sh" "$binary" "${machine_options[@]}") || cycle_status=$?
    if [ -n "$first_cycle" ]; then
      defaults+=(--keys "${first_cycle% *}")
      until_default=${first_cycle#* }
    elif [ "$cycle_status" -eq 0 ]; then
      echo "$program: its first cycle takes more than 600 emulated seconds here; recording 60 s"
    fi  # else it ended before its cycle came round (too little memory, say): its run shows why
  else
    defaults+=(--keys 3:tap:space)
  fi
fi
is_given --until || defaults+=(--until "$until_default")

echo "$program: no display here; running it headless"
exec "$binary" "${defaults[@]}" "$@"
