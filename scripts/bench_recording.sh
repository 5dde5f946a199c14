#!/usr/bin/env bash
# Recording speed: the intro's first cycle recorded headless into each container at the
# default size, as emulated seconds per wall second (2 or more: faster than twice real time).
#   ./scripts/bench_recording.sh [RUNS] [CONTAINER...]     e.g. ./scripts/bench_recording.sh 3 mp4
#   INTRO=other/bin/intro ./scripts/bench_recording.sh    measures another build
# Each container runs RUNS times (default 3); the fastest run counts, since other work on the
# machine only ever slows a run down.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
containers=("$@")
[ ${#containers[@]} -gt 0 ] || containers=(mp4 mkv webm gif)
intro=${INTRO:-build/release/bin/intro}
if [ ! -x "$intro" ]; then
  echo "bench_recording: build the release preset first ($intro is missing)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf "%-5s %11s %8s %8s %10s %10s\n" container emulated_s wall_s cpu_s x_realtime size_kb
for container in "${containers[@]}"; do
  best_wall=""
  for _ in $(seq "$runs"); do
    rm -f "$work"/intro.* "$work"/trace.txt
    start=$(date +%s%N)
    /usr/bin/time -o "$work/cpu" -f "%U %S" "$intro" --headless --keys 5.9:down:esc \
      --record "$work/intro.$container" --trace "$work/trace.txt" >/dev/null 2>"$work/err" ||
      { cat "$work/err" >&2; exit 1; }
    end=$(date +%s%N)
    wall=$(( (end - start) / 1000000 ))  # ms
    if [ -z "$best_wall" ] || [ "$wall" -lt "$best_wall" ]; then
      best_wall=$wall
      best_cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/cpu")
      emulated_ns=$(tail -n 1 "$work/trace.txt" | cut -f 2)
      size_kb=$(( $(stat -c %s "$work/intro.$container") / 1024 ))
    fi
  done
  awk -v c="$container" -v e="$emulated_ns" -v w="$best_wall" -v cpu="$best_cpu" -v s="$size_kb" 'BEGIN {
    printf "%-5s %11.2f %8.2f %8s %10.2f %10d\n", c, e / 1e9, w / 1e3, cpu, (e / 1e9) / (w / 1e3), s }'
done
