#!/usr/bin/env bash
# Runs every fuzz target at once for the same wall time (8 processes: one per target, two for
# the whole programs), each from a copy of its seed corpus so that the repository's stays as
# committed: ./scripts/run_fuzz.sh [SECONDS] [TARGET...]
# Prints executions per target and in total. Any finding (crash, sanitizer error, leak,
# timeout, out of memory) fails the run; its reproducer and log are kept in
# build/fuzz/findings/ (replay: build/fuzz/bin/TARGET REPRODUCER).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
bin=build/fuzz/bin
findings=build/fuzz/findings

# name, processes, extra libFuzzer options
plan=(
  "keyboard_fuzz 1"
  "key_script_fuzz 1 -dict=fuzz/key_script_fuzz.dict"
  "options_fuzz 1 -dict=fuzz/options_fuzz.dict"
  "glyph_table_fuzz 1 -max_len=8192"
  "png_fuzz 1"
  "gif_fuzz 1"
  "program_fuzz 2"
)
if [ $# -gt 0 ]; then
  chosen=()
  for entry in "${plan[@]}"; do
    for name in "$@"; do [ "${entry%% *}" = "$name" ] && chosen+=("$entry"); done
  done
  [ ${#chosen[@]} -gt 0 ] || { echo "fuzz: no target named $*" >&2; exit 2; }
  plan=("${chosen[@]}")
fi

# Corpora and the files the targets write and read back live in memory where it can be had.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
mkdir -p "$findings"

runs=()  # name:process per started process
for entry in "${plan[@]}"; do
  read -r name processes options <<<"$entry"
  if [ ! -x "$bin/$name" ]; then
    echo "fuzz: $bin/$name is missing: cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_targets" >&2
    exit 2
  fi
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
  for ((p = 1; p <= processes; p++)); do
    # Processes of one target share its corpus, each with its own seed.
    # shellcheck disable=SC2086
    "$bin/$name" "$work/$name/corpus" $options -max_total_time="$seconds" -seed="$p" -timeout=25 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
      >"$work/$name/$p.log" 2>&1 &
    pids+=($!)
    runs+=("$name:$p")
  done
done

failed=()
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then failed+=("${runs[$i]}"); fi
done
pids=()

stat() {
  local value
  value=$(sed -n "s/^stat::$1: *//p" "$2" | tail -1)
  echo "${value:-0}"
}
total=0
printf '%-18s %9s %12s %14s\n' target processes executions "executions/s"
for entry in "${plan[@]}"; do
  read -r name processes _ <<<"$entry"
  executions=0
  for ((p = 1; p <= processes; p++)); do
    executions=$((executions + $(stat number_of_executed_units "$work/$name/$p.log")))
  done
  total=$((total + executions))
  printf '%-18s %9d %12d %14d\n' "$name" "$processes" "$executions" $((executions / seconds))
done
printf '%-18s %9s %12d %14d\n' total "" "$total" $((total / seconds))
[ "$total" -ge 1000000 ] || echo "fuzz: note: fewer than 1 M executions in $seconds s"

if [ ${#failed[@]} -gt 0 ]; then
  stamp=$(date +%Y%m%d-%H%M%S)
  for run in "${failed[@]}"; do
    name=${run%%:*}
    process=${run##*:}
    log="$work/$name/$process.log"
    kept=$(mktemp -d "$findings/$stamp-$name-XXXX")
    cp "$log" "$kept/"
    cp "$work/$name/artifacts/"* "$kept/" 2>/dev/null || true
    echo
    echo "---- $name (process $process): the end of its log"
    grep -v -E "^#[0-9]+|^INFO:|^stat::|^artifact_prefix=" "$log" | tail -30
    reproduced=false
    for reproducer in "$kept"/crash-* "$kept"/leak-* "$kept"/timeout-* "$kept"/oom-* "$kept"/slow-unit-*; do
      [ -e "$reproducer" ] || continue
      reproduced=true
      kind=$(basename "$reproducer")
      echo "FINDING in $name: ${kind%%-*} (replay: $bin/$name $reproducer)"
    done
    if [ "$reproduced" = false ]; then
      echo "FINDING in $name: it stopped with an error and left no reproducer (log: $kept/$process.log)"
    fi
  done
  echo "fuzz: ${#failed[@]} fuzzing process(es) found something: see FINDING above" >&2
  exit 1
fi
echo "fuzz: no findings in $seconds s"
