#!/usr/bin/env bash
# The window host's outputs on a virtual X server (Xvfb):
# - --trace, --port-log, --frames and --screenshot write in the window what a headless run
#   writes, and --present-log names the trace's refreshes in the order shown;
# - a recording (.gif, .mp4) is finished as a valid shorter file when the run is stopped by
#   closing the window, by another client destroying it, or by SIGINT, SIGTERM or SIGHUP,
#   with one line saying so and the documented status, and nothing else is left;
# - Ctrl+F6 started and stopped while paused (no refresh between) is an error and no file.
#
#   window_outputs_test.sh <fontdemo> <port_poller> <request_window_close> <capture_check>
#
# fontdemo waits for any key in mode 13h, then exits 0; port_poller reads port 60h once a
# refresh and exits with the scan code of the first key.
set -euo pipefail

if [[ "${1:-}" != --inside-x-server ]]; then
  if [[ $# -ne 4 ]]; then
    echo "usage: $0 <fontdemo> <port_poller> <request_window_close> <capture_check>" >&2
    exit 2
  fi
  for tool in xvfb-run xdotool identify; do
    # 77: skipped (ctest SKIP_RETURN_CODE); the project's setup script installs these.
    command -v "$tool" >/dev/null || { echo "window_outputs_test: $tool is not installed; skipped" >&2; exit 77; }
  done
  # timeout ends xvfb-run (and with it the X server) by its id if anything hangs.
  timeout --kill-after=10 280 xvfb-run -a -s "-screen 0 1024x768x24" "$BASH" "$0" --inside-x-server "$@"
  exit $?
fi

# X11 and D-Bus libraries under SDL keep a few allocations until exit in a sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fontdemo=$2
port_poller=$3
request_window_close=$4
capture_check=$5
work=$(mktemp -d)
program_pid=""
failed=false
left_out=()  # cases not checked for want of a tool

cleanup() {
  if [[ -n "$program_pid" ]]; then
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# fail, pass, find_window, wait_for_exit, wait_for_title, wait_for_line
source "$(dirname "${BASH_SOURCE[0]}")/window_test_support.sh"

# Starts a program in the background, in folder $1, with standard output and error in it;
# with job control off, a background job would start with SIGINT ignored.
start_in() {
  local dir=$1
  shift
  mkdir -p "$dir"
  set -m
  (cd "$dir" && exec "$@" >"$dir/stdout" 2>"$dir/stderr") &
  set +m
  program_pid=$!
}

# --- The window writes what a headless run writes -----------------------------------------
# program, key script, exit code
for run in "$fontdemo 1:tap:space 0" "$port_poller 1:tap:a 30"; do
  read -r program keys code <<<"$run"
  name=$(basename "$program")
  for host in window headless; do
    dir=$work/same-$name-$host
    flag=(--present-log presents.txt)
    [[ $host == headless ]] && flag=(--headless)
    start_in "$dir" "$program" "${flag[@]}" --keys "$keys" --trace trace.txt --port-log ports.txt --frames frames \
      --screenshot 0.5:shot.png
    wait_for_exit 30
    [[ "$exit_status" == "$code" ]] || fail "$name in the $host: status $exit_status; $(cat "$dir/stderr")"
  done
  window=$work/same-$name-window headless=$work/same-$name-headless
  same=true
  for file in trace.txt ports.txt; do
    if ! cmp -s "$window/$file" "$headless/$file" || [[ ! -s "$window/$file" && $file == trace.txt ]]; then
      same=false
      fail "$name: the window's $file differs from the headless one"
    fi
  done
  if [[ "$(ls "$window/frames")" != "$(ls "$headless/frames")" ]]; then
    same=false
    fail "$name: the window wrote frames $(ls "$window/frames" | wc -l), headless $(ls "$headless/frames" | wc -l)"
  else
    for frame in "$window"/frames/*.png; do
      "$capture_check" same "$frame" "$headless/frames/$(basename "$frame")" || { same=false; fail "$name: $frame differs"; break; }
    done
  fi
  "$capture_check" same "$window/shot.png" "$headless/shot.png" || { same=false; fail "$name: the screenshot differs"; }
  [[ "$same" == true ]] && pass "$name: --trace, --port-log, --frames and --screenshot in the window equal headless"
  # Each presentation shows a refresh of the trace, later ones later refreshes.
  if problem=$(awk 'NR == FNR { refresh[$1] = 1; next }
                    NF != 2 || $1 !~ /^[0-9]+$/ || $2 !~ /^[0-9]+$/ { print "line " FNR ": " $0; exit }
                    !($2 in refresh) { print "refresh " $2 " is not in the trace"; exit }
                    FNR > 1 && ($1 <= wall || $2 <= shown) { print "line " FNR " is not after the one before"; exit }
                    { wall = $1; shown = $2 }
                    END { if (FNR == 0) print "no presentation" }' "$window/trace.txt" "$window/presents.txt") &&
     [[ -z "$problem" ]]; then
    pass "$name: --present-log names the trace's refreshes in order"
  else
    fail "$name: --present-log: ${problem:-unreadable}"
  fi
done

# --- A stopped window run finishes its recording --------------------------------------------
# how it is stopped, its status, its line
stops=(
  "close 125 window closed; the program was stopped"
  "destroy 125 window closed; the program was stopped"
  "INT 130 interrupted (SIGINT); the program was stopped"
  "TERM 143 terminated (SIGTERM); the program was stopped"
  "HUP 129 hung up (SIGHUP); the program was stopped"
)
for stop in "${stops[@]}"; do
  read -r how status line <<<"$stop"
  for extension in gif mp4; do
    if [[ $extension == mp4 ]] && ! command -v ffprobe >/dev/null; then
      left_out+=("$how/mp4")
      continue
    fi
    dir=$work/stop-$how-$extension
    start_in "$dir" "$fontdemo" --record "run.$extension" --trace trace.txt
    window=$(find_window || true)
    if [[ -z "$window" ]] || ! wait_for_refreshes "$dir" 20; then
      fail "$how/$extension: no window or no refreshes; $(cat "$dir/stderr")"
      wait_for_exit 1
      continue
    fi
    case $how in
      close) "$request_window_close" "$window" ;;
      destroy) xdotool windowclose "$window" ;;  # destroys it: no close request reaches SDL
      *) kill "-$how" "$program_pid" ;;
    esac
    wait_for_exit 30
    err=$(cat "$dir/stderr")
    refreshes=$(wc -l <"$dir/trace.txt" 2>/dev/null || echo 0)
    if [[ $extension == gif ]]; then
      # The font demo's picture is whole from its first refresh and never changes: one frame
      # that lasts the run. identify fails on a broken file and then counts nothing.
      frames=$(identify "$dir/run.gif" 2>/dev/null | wc -l)
      ((frames >= 1)) && valid=true || valid=false
    else
      frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of default=noprint_wrappers=1:nokey=1 "$dir/run.mp4" 2>/dev/null || echo none)
      [[ "$frames" == "$refreshes" ]] && valid=true || valid=false
    fi
    left=$(cd "$dir" && ls -A | grep -vxE "run\.$extension|trace\.txt|stdout|stderr" || true)
    if [[ "$exit_status" == "$status" && "$(sed -n 1p <<<"$err")" == "fontdemo: $line" &&
      "$(sed -n 2p <<<"$err")" == "fontdemo: recorded \"run.$extension\", up to "*" where the run was stopped" &&
      "$(wc -l <<<"$err")" == 2 && "$valid" == true && -z "$left" ]]; then
      pass "$how during a .$extension recording: status $status, $frames frames kept of $refreshes refreshes"
    else
      fail "$how/$extension: status $exit_status, frames $frames of $refreshes, left '$left', stderr: $err"
    fi
  done
done

# --- Ctrl+F6 on and off while paused: nothing to record ----------------------------------
dir=$work/paused-gif
start_in "$dir" "$fontdemo" --capture-dir capture --trace trace.txt
window=$(find_window || true)
if [[ -n "$window" ]] && wait_for_refreshes "$dir" 5; then
  timeout 10 xdotool windowfocus --sync "$window" || true
  timeout 10 xdotool key --delay 100 alt+Pause
  wait_for_title "$window" "fontdemo - paused" 5 || fail "no pause"
  timeout 10 xdotool key --delay 100 ctrl+F6
  wait_for_line "$dir/stdout" "fontdemo: recording \"capture/fontdemo-0001.gif\"" 10 || fail "Ctrl+F6 started nothing"
  timeout 10 xdotool key --delay 100 ctrl+F6
  deadline=$((SECONDS + 10))
  while [[ ! -s "$dir/stderr" ]] && ((SECONDS < deadline)); do sleep 0.1; done
  if grep -qx "fontdemo: no GIF recording: no refresh came while it was on .*" "$dir/stderr" &&
    [[ -z "$(ls -A "$dir/capture")" ]] && kill -0 "$program_pid" 2>/dev/null; then
    pass "Ctrl+F6 on and off while paused: one line, no file, the run goes on"
  else
    fail "Ctrl+F6 while paused: stderr '$(cat "$dir/stderr")', capture folder '$(ls -A "$dir/capture")'"
  fi
  timeout 10 xdotool key --delay 100 alt+Pause
  timeout 10 xdotool key --delay 100 space
  wait_for_exit 15
  [[ "$exit_status" == 0 ]] || fail "after the pause: status $exit_status"
else
  fail "no window for the paused recording"
  wait_for_exit 1
fi

if [[ "$failed" == true ]]; then
  echo "some window output checks failed" >&2
  exit 1
fi
if ((${#left_out[@]} > 0)); then
  # 77: skipped, so that the run names what was not checked.
  echo "window_outputs_test: skipped ${left_out[*]}: ffprobe is not installed; the other checks passed" >&2
  exit 77
fi
echo "all window output checks passed"
