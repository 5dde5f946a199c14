#!/usr/bin/env bash
# What the window costs: CPU (all threads, user + system, from /proc/PID/stat) of the intro's
# window in each look (with its presentations a second, and bench/present_log_check.py's
# verdict on them), of the presentation floor (bench/present_floor.cpp: one 320x200 upload
# and one vsync'd present a display frame) at the same size and of DOSBox showing INTRO.EXE
# (cycles=fixed 60000, output=surface, 640x400), each for SECONDS after a second to settle,
# one after another on this script's own Xvfb (the build's virtual_x_server, configured by its
# dosbox_config). Prints a table.
#
#   bench/window_cpu.sh [--build DIR]... [--dos-bin DIR] [--seconds N] [--screen WxH]
#                       [--scales "N..." | --window-size WxH | --fullscreen] [--window-manager "CMD"]
#
# DIR defaults to build/release (present_floor comes from the first DIR that has it);
# INTRO.EXE from the dos preset's build (build/dos/bin); without dosbox or INTRO.EXE the
# DOSBox row is left out. The X screen is 1800x1400 unless --screen says otherwise; the
# window is measured at each --window-scale of --scales (default "3 2 5": 960x720, 640x480
# and 1600x1200), or in a window made WxH once open (xdotool windowsize, as a user drags it),
# or fullscreen, against the floor at that size (a 4K screen without a window manager:
# --screen 3840x2160 --window-size 3840x2160 shows what fullscreen shows there;
# --window-manager "evilwm -fn fixed" starts one on the script's X server, where
# --fullscreen then fills the screen).
# The machine's speed varies from minute to minute: compare builds in one run
# (bench/window_cpu.sh --build A --build B). Exit status 0, 1 when a measured program ended
# early, 2 bad usage.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
builds=()
dos_bin="$here/build/dos/bin"
seconds=10
screen=1800x1400
scales="3 2 5"
fullscreen=false
window_size=""
window_manager=""
usage_line='usage: bench/window_cpu.sh [--build DIR]... [--dos-bin DIR] [--seconds N] [--screen WxH] [--scales "N..." | --window-size WxH | --fullscreen] [--window-manager "CMD"]'
usage() {
  echo "$usage_line" >&2
  exit 2
}
arguments=("$@")
while [ $# -gt 0 ]; do
  [ "$1" = --help ] && { echo "$usage_line"; exit 0; }
  if [ "$1" = --fullscreen ]; then fullscreen=true; shift; continue; fi
  [ $# -ge 2 ] || usage
  case "$1" in
    --build) builds+=("$2") ;;
    --dos-bin) dos_bin="$2" ;;
    --seconds) seconds="$2" ;;
    --screen) screen="$2" ;;
    --scales) scales="$2" ;;
    --window-size) window_size="$2" ;;
    --window-manager) window_manager="$2" ;;
    *) usage ;;
  esac
  shift 2
done
[[ "$screen" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "window_cpu: --screen needs WxH" >&2; exit 2; }
[[ -z "$window_size" || "$window_size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "window_cpu: --window-size needs WxH" >&2; exit 2; }
[[ -z "$window_size" ]] || command -v xdotool >/dev/null || { echo "window_cpu: --window-size needs xdotool" >&2; exit 2; }
for scale in $scales; do
  case "$scale" in ''|*[!0-9]*|0) echo "window_cpu: --scales needs whole numbers from 1" >&2; exit 2 ;; esac
done
[ ${#builds[@]} -gt 0 ] || builds=("$here/build/release")
case "$seconds" in ''|*[!0-9]*) echo "window_cpu: --seconds needs a whole number" >&2; exit 2 ;; esac
for build in "${builds[@]}"; do
  [ -x "$build/bin/intro" ] || { echo "window_cpu: no $build/bin/intro" >&2; exit 2; }
done
floor=""
for build in "${builds[@]}"; do
  [ -x "$build/bin/present_floor" ] && { floor="$build/bin/present_floor"; break; }
done
[ -n "$floor" ] || { echo "window_cpu: no present_floor in any --build (build the benchmarks)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "window_cpu: needs Xvfb" >&2; exit 2; }
# The build's helpers: a virtual X server around this script, and the DOSBox configuration.
helpers=""
for build in "${builds[@]}"; do
  [ -x "$build/bin/virtual_x_server" ] && [ -x "$build/bin/dosbox_config" ] && { helpers="$build/bin"; break; }
done
[ -n "$helpers" ] || { echo "window_cpu: no virtual_x_server and dosbox_config in any --build (build the tests)" >&2; exit 2; }
# The script runs again on an X server of its own, which ends with it.
if [ -z "${WINDOW_CPU_ON_ITS_X_SERVER:-}" ]; then
  WINDOW_CPU_ON_ITS_X_SERVER=1 exec "$helpers/virtual_x_server" --screen "$screen" -- "$0" "${arguments[@]}"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$window_manager" ]; then
  # Split into words on purpose: a command and its arguments.
  # shellcheck disable=SC2086
  $window_manager >"$work/window_manager.log" 2>&1 &
  pids+=("$!")
  sleep 1
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME COMMAND...: CPU % of one core over $seconds, after a second to settle; for
# the intro, its presentations a second over the same time and the checker's verdict.
measure() {
  local name="$1"; shift
  rm -f "$work/presents.txt" "$work/trace.txt"
  "$@" >"$work/out.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "window_cpu: $name ended early:" >&2; cat "$work/out.log" >&2; exit 1
  fi
  if [ -n "$resize_to" ]; then
    local window
    window=$(timeout 15 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] || { echo "window_cpu: $name: no window to resize" >&2; exit 1; }
    timeout 15 xdotool windowsize --sync "$window" "${resize_to%x*}" "${resize_to#*x}" || true
    sleep 1
  fi
  local start end from_ns
  start=$(cpu_ticks "$pid")
  from_ns=$(partial_ns "$work/presents.txt")
  sleep "$seconds"
  if ! end=$(cpu_ticks "$pid" 2>/dev/null); then
    echo "window_cpu: $name ended before $seconds s:" >&2; cat "$work/out.log" >&2; exit 1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local presents=""
  if [ -f "$work/presents.txt" ]; then
    presents=$(awk -v from="$from_ns" -v s="$seconds" '$1 >= from && $1 < from + s * 1e9 { n++ } END { printf "%6.1f", n / s }' \
      "$work/presents.txt")
    if python3 "$here/bench/present_log_check.py" "$work/presents.txt" "$work/trace.txt" --from 1 >"$work/check.txt" 2>&1; then
      presents+="  pass"
    else
      presents+="  FAIL"
      while IFS= read -r line; do echo "  $name: $line" >&2; done <"$work/check.txt"
    fi
  fi
  awk -v name="$name" -v d=$((end - start)) -v t="$ticks" -v s="$seconds" -v p="$presents" \
    'BEGIN { printf "%-80s %6.1f %%  %s\n", name, 100 * d / t / s, p }'
}

# The wall-clock ns since the window opened of the newest presentation in the log being
# written (its temporary), 0 before the first.
partial_ns() {
  local partial
  partial=$(ls "$(dirname "$1")"/."$(basename "$1")".*.partial 2>/dev/null | head -n 1 || true)
  if [ -n "$partial" ]; then awk 'END { print ($1 == "" ? 0 : $1) }' "$partial"; else echo 0; fi
}

# Long enough for any measurement: the intro's scenes repeat until Esc. The intro writes its
# --present-log and --trace when it is stopped.
intro_args=(--until 600 --present-log "$work/presents.txt" --trace "$work/trace.txt")
printf "%-80s %8s  %s\n" "under Xvfb ($screen), $seconds s each" "CPU" "presents/s, check"
screen_width=${screen%x*}
screen_height=${screen#*x}
resize_to=""
if [ -n "$window_size" ]; then
  for build in "${builds[@]}"; do
    for look in crt sharp; do
      resize_to=$window_size
      measure "intro $build --look $look in a $window_size window" "$build/bin/intro" "${intro_args[@]}" --look "$look"
    done
  done
  resize_to=""
  measure "present floor $window_size" "$floor" "${window_size%x*}" "${window_size#*x}"
elif $fullscreen; then
  for build in "${builds[@]}"; do
    for look in crt sharp; do
      measure "intro $build --look $look fullscreen" "$build/bin/intro" "${intro_args[@]}" --look "$look" --fullscreen
    done
  done
  measure "present floor ${screen_width}x${screen_height}" "$floor" "$screen_width" "$screen_height"
else
  for scale in $scales; do
    size="$((320 * scale))x$((240 * scale))"
    for build in "${builds[@]}"; do
      for look in crt sharp; do
        measure "intro $build --look $look --window-scale $scale ($size)" "$build/bin/intro" "${intro_args[@]}" \
          --look "$look" --window-scale "$scale"
      done
    done
    measure "present floor $size" "$floor" "$((320 * scale))" "$((240 * scale))"
  done
fi
if command -v dosbox >/dev/null && [ -f "$dos_bin/INTRO.EXE" ]; then
  mkdir -p "$work/c"
  cp "$dos_bin/INTRO.EXE" "$work/c/"
  "$helpers/dosbox_config" --cycles 60000 --scaler normal2x --drive-c "$work/c" --run INTRO --keep-running \
    --output "$work/dosbox.conf"
  measure "DOSBox INTRO.EXE (cycles=fixed 60000, surface)" dosbox -conf "$work/dosbox.conf" -noconsole
else
  echo "(no DOSBox row: needs dosbox and $dos_bin/INTRO.EXE from the dos preset)"
fi
