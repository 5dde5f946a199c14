#!/usr/bin/env bash
# What the window costs: CPU (all threads, user + system, from /proc/PID/stat) of the intro's
# window, of the presentation floor (bench/present_floor.cpp: one 320x200 upload and one
# vsync'd present a display frame) and of DOSBox showing INTRO.EXE (cycles=fixed 60000,
# output=surface, 640x400), each for SECONDS after a second to settle, one after another on
# this script's own Xvfb. Prints a table.
#
#   bench/window_cpu.sh [--build DIR]... [--dos-bin DIR] [--seconds N]
#
# DIR defaults to build/release (present_floor comes from the first DIR that has it);
# INTRO.EXE from the dos preset's build (build/dos/bin); without dosbox or INTRO.EXE the
# DOSBox row is left out. The machine's speed varies from minute to minute: compare builds
# in one run (bench/window_cpu.sh --build A --build B). Exit status 0, 1 when a measured
# program ended early, 2 bad usage.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
builds=()
dos_bin="$here/build/dos/bin"
seconds=10
usage() { echo "usage: bench/window_cpu.sh [--build DIR]... [--dos-bin DIR] [--seconds N]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --build) builds+=("$2") ;;
    --dos-bin) dos_bin="$2" ;;
    --seconds) seconds="$2" ;;
    *) usage ;;
  esac
  shift 2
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

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody holds.
display=""
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "window_cpu: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME COMMAND...: CPU % of one core over $seconds, after a second to settle.
measure() {
  local name="$1"; shift
  "$@" >"$work/out.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "window_cpu: $name ended early:" >&2; cat "$work/out.log" >&2; exit 1
  fi
  local start end
  start=$(cpu_ticks "$pid")
  sleep "$seconds"
  if ! end=$(cpu_ticks "$pid" 2>/dev/null); then
    echo "window_cpu: $name ended before $seconds s:" >&2; cat "$work/out.log" >&2; exit 1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v name="$name" -v d=$((end - start)) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-62s %6.1f %%\n", name, 100 * d / t / s }'
}

# Long enough for any measurement: the intro's scenes repeat until Esc.
intro_args=(--until 600)
printf "%-62s %8s\n" "under Xvfb, $seconds s each" "CPU"
for build in "${builds[@]}"; do
  measure "intro $build (960x720)" "$build/bin/intro" "${intro_args[@]}"
done
measure "present floor 960x720" "$floor" 960 720
for build in "${builds[@]}"; do
  measure "intro $build --window-scale 2 (640x480)" "$build/bin/intro" "${intro_args[@]}" --window-scale 2
done
measure "present floor 640x480" "$floor" 640 480
if command -v dosbox >/dev/null && [ -f "$dos_bin/INTRO.EXE" ]; then
  mkdir -p "$work/c"
  cp "$dos_bin/INTRO.EXE" "$work/c/"
  cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
aspect=false
scaler=normal2x
[cpu]
core=normal
cputype=auto
cycles=fixed 60000
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[dos]
ems=false
xms=false
umb=false
[autoexec]
mount c "$work/c"
c:
INTRO
CONF
  measure "DOSBox INTRO.EXE (cycles=fixed 60000, surface)" dosbox -conf "$work/dosbox.conf" -noconsole
else
  echo "(no DOSBox row: needs dosbox and $dos_bin/INTRO.EXE from the dos preset)"
fi
