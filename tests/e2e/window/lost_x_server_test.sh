#!/usr/bin/env bash
# A window run whose X server goes away (it ends or crashes) ends as one whose window was
# destroyed: status 125, one line saying why, the trace and the recording kept as valid,
# shorter files, no temporary left, and no message or status of Xlib's own.
#
#   lost_x_server_test.sh <intro> <fontdemo>
#
# Each case has an X server of its own (Xvfb), which the test ends by its process id.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 <intro> <fontdemo>" >&2
  exit 2
fi
for tool in Xvfb identify; do
  # 77: skipped (ctest SKIP_RETURN_CODE); the project's setup script installs these.
  command -v "$tool" >/dev/null || { echo "lost_x_server_test: $tool is not installed; skipped" >&2; exit 77; }
done

# X11 and D-Bus libraries under SDL keep a few allocations until exit in a sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

intro=$1
fontdemo=$2
work=$(mktemp -d)
program_pid=""
xvfb_pid=""
failed=false

cleanup() {
  for pid in "$program_pid" "$xvfb_pid"; do
    if [[ -n "$pid" ]]; then
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# fail, pass, wait_for_exit
source "$(dirname "${BASH_SOURCE[0]}")/window_test_support.sh"

# Starts an X server on a free display; sets xvfb_pid and DISPLAY, or fails after 15 s.
start_x_server() {
  local number_file=$1/display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local deadline=$((SECONDS + 15))
  while [[ ! -s "$number_file" ]] && ((SECONDS < deadline)); do sleep 0.1; done
  [[ -s "$number_file" ]] || return 1
  export DISPLAY=":$(head -n 1 "$number_file")"
}

# program, recording's extension, how the X server ends
cases=(
  "$fontdemo gif TERM"
  "$intro gif KILL"
  "$fontdemo mp4 KILL"
)
for case in "${cases[@]}"; do
  read -r program extension how <<<"$case"
  name=$(basename "$program")
  if [[ $extension == mp4 ]] && ! command -v ffprobe >/dev/null; then continue; fi
  dir=$work/$name-$extension-$how
  mkdir -p "$dir"
  if ! start_x_server "$dir"; then
    fail "$name/$extension: no X server"
    continue
  fi
  set -m  # with job control off, a background job would start with SIGINT ignored
  (cd "$dir" && exec "$program" --record "run.$extension" --trace trace.txt >"$dir/stdout" 2>"$dir/stderr") &
  set +m
  program_pid=$!
  if ! wait_for_refreshes "$dir" 20; then
    fail "$name/$extension: no refreshes; $(cat "$dir/stderr")"
    wait_for_exit 1
    continue
  fi
  kill "-$how" "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  wait_for_exit 30
  err=$(cat "$dir/stderr")
  refreshes=$(wc -l <"$dir/trace.txt" 2>/dev/null || echo 0)
  if [[ $extension == gif ]]; then
    frames=$(identify "$dir/run.gif" 2>/dev/null | wc -l || true)
    ((frames >= 1)) && valid=true || valid=false
  else
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
      -of default=noprint_wrappers=1:nokey=1 "$dir/run.mp4" 2>/dev/null || echo none)
    [[ "$frames" == "$refreshes" ]] && valid=true || valid=false
  fi
  left=$(cd "$dir" && ls -A | grep -vxE "run\.$extension|trace\.txt|stdout|stderr|display" || true)
  if [[ "$exit_status" == 125 && "$(sed -n 1p <<<"$err")" == "$name: the X server went away; the program was stopped" &&
    "$(sed -n 2p <<<"$err")" == "$name: recorded \"run.$extension\", up to "*" where the run was stopped" &&
    "$(wc -l <<<"$err")" == 2 && "$refreshes" -ge 20 && "$valid" == true && -z "$left" ]]; then
    pass "$name: X server ended by SIG$how during a .$extension recording: status 125, $frames frames of $refreshes refreshes kept"
  else
    fail "$name/$extension/$how: status $exit_status, frames $frames of $refreshes, left '$left', stderr: $err"
  fi
done

if [[ "$failed" == true ]]; then
  echo "some lost X server checks failed" >&2
  exit 1
fi
echo "all lost X server checks passed"
