#!/usr/bin/env bash
# Builds everything and runs all tests: the DOS executables, the web pages, the release and
# the sanitizer builds with their test suites (DOSBox, window and Chromium tests included),
# the release files (scripts/release.sh), and fuzzing: every fuzz target at once for
# FUZZ_SECONDS (default 240).
#
# The five builds run side by side; each suite starts as soon as what it needs is built
# (both suites run the DOS executables, the release suite the web pages too) and fuzzing as
# soon as its build is done, beside the suites. Each phase's output is printed whole when
# the phase ends, and a table of the phases' times comes last. Compilers run through ccache
# where it is installed (scripts/compiler_cache.sh), so a second run compiles little.
set -euo pipefail
cd "$(dirname "$0")"

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
started=$(date +%s)
fuzz_seconds=${FUZZ_SECONDS:-240}
# Each build gets a share of the cores; together they keep every core busy.
cores=$(nproc)
half=$(((cores + 1) / 2))
quarter=$(((cores + 3) / 4))

# phase NAME COMMAND...: runs COMMAND with its output in $logs/NAME.log, prints that log
# whole when it ends, and notes the phase's times and exit status in $logs/NAME.status.
phase() {
  local name=$1 begin status=0
  shift
  begin=$(date +%s)
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  flock "$logs/.print" bash -c 'echo "== $1 (exit status $2)"; cat "$3"' _ "$name" "$status" "$logs/$name.log"
  echo "$begin $(date +%s) $status" >"$logs/$name.status"
  return "$status"
}

# await PHASE...: waits until the phases have ended; fails if one of them failed.
await() {
  local name
  for name in "$@"; do
    while [ ! -e "$logs/$name.status" ]; do sleep 1; done
    [ "$(cut -d' ' -f3 "$logs/$name.status")" = 0 ] || return 1
  done
}

build() {  # build PRESET JOBS [TARGET]
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$2" ${3:+--target "$3"}
}

phase setup bash scripts/setup.sh test
export VKR_REQUIRE_WEB_TEST=1
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM HUP
set -m  # each chain of phases in a process group of its own, so that stop_all reaches its builds
phase "dos build" build dos "$quarter" & pids+=($!)
phase "web build" build web "$quarter" & pids+=($!)
# The release suite runs the DOS executables in DOSBox and the web pages in Chromium. The
# release files (scripts/release.sh twice, in clones of HEAD) are a phase of their own, beside.
{ phase "release build" build release "$half" && await "dos build" "web build" &&
  phase "release tests" bash scripts/run_ctest.sh release -LE release_files; } & pids+=($!)
{ await "release build" && phase "release files" ctest --preset release -L release_files; } & pids+=($!)
{ phase "asan build" build asan "$cores" && await "dos build" &&
  phase "asan tests" bash scripts/run_ctest.sh asan -LE release_files; } & pids+=($!)
{ phase "fuzz build" build fuzz "$quarter" fuzz_targets &&
  phase fuzzing bash scripts/run_fuzz.sh "$fuzz_seconds"; } & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || true; done
set +m
pids=()

finished=$(date +%s)
failed=0
echo
printf '%-14s %6s %9s  %s\n' phase start duration result
for name in setup "dos build" "web build" "release build" "asan build" "fuzz build" \
  "release tests" "release files" "asan tests" fuzzing; do
  if [ -e "$logs/$name.status" ]; then
    read -r begin end status <"$logs/$name.status"
    result=passed
    [ "$status" = 0 ] || { result="FAILED ($status)"; failed=1; }
    printf '%-14s %5ds %8ds  %s\n' "$name" $((begin - started)) $((end - begin)) "$result"
  else
    printf '%-14s %6s %9s  %s\n' "$name" - - "not run: what it needs failed"
    failed=1
  fi
done
printf '%-14s %6s %8ds  %s\n' total "" $((finished - started)) "$([ $failed = 0 ] && echo passed || echo FAILED)"
echo "logs: $logs/"
exit "$failed"
