#!/usr/bin/env bash
# Runs the fuzz targets for SECONDS of wall time in 9 parallel slots, each from a copy of its
# seed corpus so that the repository's stays as committed:
#   ./scripts/run_fuzz.sh [SECONDS] [TARGET...]
# Without targets: one slot each for the keyboard model, the key-script and glyph-table
# parsers, the options, the PNG and the GIF writers; the whole programs, the slowest, take
# three. With targets named, each runs alone in a slot of its own. Prints executions per
# target and in total.
# Any finding (crash, sanitizer error, leak, timeout, out of memory) fails the run; its
# reproducer and log are kept in build/fuzz/findings/ (replay: build/fuzz/bin/TARGET FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
bin=build/fuzz/bin
findings=build/fuzz/findings

slots=(
  "keyboard_fuzz"
  "key_script_fuzz"
  "glyph_table_fuzz"
  "options_fuzz"
  "png_fuzz"
  "gif_fuzz"
  "program_fuzz"
  "program_fuzz"
  "program_fuzz"
)
declare -A options=(
  [key_script_fuzz]="-dict=fuzz/key_script_fuzz.dict"
  [options_fuzz]="-dict=fuzz/options_fuzz.dict"
  [glyph_table_fuzz]="-max_len=8192"
)
if [ $# -gt 0 ]; then slots=("$@"); fi

targets=()  # each target once, in the order of the slots
for slot in "${slots[@]}"; do
  for name in $slot; do
    [[ " ${targets[*]} " == *" $name "* ]] || targets+=("$name")
  done
done
for name in "${targets[@]}"; do
  if [ ! -x "$bin/$name" ] || [ ! -d "fuzz/corpus/$name" ]; then
    echo "fuzz: no target $name (build: cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_targets)" >&2
    exit 2
  fi
done

# Corpora and the files the targets write and read back live in memory where it can be had.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
pids=()
clean_up() {
  local pid
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
mkdir -p "$findings"
for name in "${targets[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
done

# One slot: its targets one after another, each for an equal part of the time. Processes of
# one target share its corpus, each with its own seed; a failed run is noted in $work/failed.
run_slot() {
  local slot=$1 index=$2 name
  local -a names
  read -r -a names <<<"$slot"
  local share=$((seconds / ${#names[@]}))
  for name in "${names[@]}"; do
    local log="$work/$name/slot$index.log"
    # shellcheck disable=SC2086
    if ! "$bin/$name" "$work/$name/corpus" ${options[$name]:-} -max_total_time="$share" -seed="$index" \
        -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
        >"$log" 2>&1; then
      echo "$name $log" >>"$work/failed"
    fi
  done
}

set -m  # each slot in a process group of its own, so that an interruption stops its fuzzer too
for index in "${!slots[@]}"; do
  run_slot "${slots[$index]}" $((index + 1)) &
  pids+=($!)
done
set +m
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()

executed() {
  local value
  value=$(sed -n "s/^stat::number_of_executed_units: *//p" "$1" | tail -1)
  echo "${value:-0}"
}
total=0
printf '%-18s %9s %8s %12s %14s\n' target processes seconds executions "executions/s"
for name in "${targets[@]}"; do
  executions=0
  processes=0
  for log in "$work/$name"/slot*.log; do
    [ -e "$log" ] || continue
    executions=$((executions + $(executed "$log")))
    processes=$((processes + 1))
  done
  # The seconds a process of this target ran: the slot's time, shared with the slot's others.
  share=$seconds
  for slot in "${slots[@]}"; do
    read -r -a names <<<"$slot"
    [[ " $slot " == *" $name "* ]] && share=$((seconds / ${#names[@]}))
  done
  total=$((total + executions))
  printf '%-18s %9d %8d %12d %14d\n' "$name" "$processes" "$share" "$executions" $((executions / share))
done
printf '%-18s %9s %8d %12d %14d\n' total "" "$seconds" "$total" $((total / seconds))
[ "$total" -ge 1000000 ] || echo "fuzz: note: fewer than 1 M executions in $seconds s"

if [ -s "$work/failed" ]; then
  stamp=$(date +%Y%m%d-%H%M%S)
  failures=0
  while read -r name log; do
    failures=$((failures + 1))
    kept=$(mktemp -d "$findings/$stamp-$name-XXXX")
    cp "$log" "$kept/"
    cp "$work/$name/artifacts/"* "$kept/" 2>/dev/null || true
    echo
    echo "---- $name: the end of its log"
    grep -v -E "^#[0-9]+|^INFO:|^stat::|^artifact_prefix=" "$log" | tail -30
    reproduced=false
    for reproducer in "$kept"/crash-* "$kept"/leak-* "$kept"/timeout-* "$kept"/oom-* "$kept"/slow-unit-*; do
      [ -e "$reproducer" ] || continue
      reproduced=true
      kind=$(basename "$reproducer")
      echo "FINDING in $name: ${kind%%-*} (replay: $bin/$name $reproducer)"
    done
    if [ "$reproduced" = false ]; then
      echo "FINDING in $name: it stopped with an error and left no reproducer (log: $kept/$(basename "$log"))"
    fi
  done <"$work/failed"
  echo "fuzz: $failures fuzzing run(s) found something: see FINDING above" >&2
  exit 1
fi
echo "fuzz: no findings in $seconds s"
