#!/usr/bin/env bash
# The window host on a virtual X server (Xvfb): a real window opens and shows the display at
# 4:3, keys from a script and from the X keyboard reach the program, its exit code comes
# back, and closing the window stops it with status 125. The window's own keys: Ctrl+F5
# writes screenshots that show the program's picture (the RGB one in the look on show,
# which Ctrl+F7 switches), Ctrl+F6 a GIF, Alt+Pause stops emulated time, and none of them
# (nor Ctrl+F11, Ctrl+F12, Alt+Enter) reaches the program.
# --record in the window gives what a headless run records. An X error about another
# client's window (a drag from a window that is gone) does not end the run.
#
#   window_host_test.sh <fontdemo> <request_window_close> <capture_check> <send_drag_from_gone_window>
#
# fontdemo waits for any key in mode 13h, then exits 0: a key that reached it ends it.
set -euo pipefail

if [[ "${1:-}" != --inside-x-server ]]; then
  if [[ $# -ne 4 ]]; then
    echo "usage: $0 <fontdemo> <request_window_close> <capture_check> <send_drag_from_gone_window>" >&2
    exit 2
  fi
  for tool in xvfb-run xdotool xwininfo import convert compare identify; do
    # 77: skipped (ctest SKIP_RETURN_CODE); the project's setup script installs these.
    command -v "$tool" >/dev/null || { echo "window_host_test: $tool is not installed; skipped" >&2; exit 77; }
  done
  # timeout ends xvfb-run (and with it the X server) by its id if anything hangs.
  timeout --kill-after=10 240 xvfb-run -a -s "-screen 0 1024x768x24" "$BASH" "$0" --inside-x-server "$1" "$2" "$3" "$4"
  exit $?
fi

# In a sanitizer build, the X11, GL and D-Bus libraries under SDL keep a few allocations
# until exit; the window host's own code has its leak checks in the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fontdemo=$2
request_window_close=$3
capture_check=$4
send_drag_from_gone_window=$5
name=$(basename "$fontdemo")
work=$(mktemp -d)
program_pid=""
other_pid=""
failed=false

# Ends the process $1, by its id, if it still runs: SIGTERM, then after 10 s SIGKILL.
stop_pid() {
  [[ -n "$1" ]] || return 0
  kill "$1" 2>/dev/null || true
  local deadline=$((SECONDS + 10))
  while kill -0 "$1" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Ends the program started last.
stop_program() {
  stop_pid "$program_pid"
  program_pid=""
}

cleanup() {
  stop_program
  stop_pid "$other_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# fail, pass, find_window, wait_for_exit, wait_for_title, wait_for_line
source "$(dirname "${BASH_SOURCE[0]}")/window_test_support.sh"

start_program() {
  stop_program
  "$fontdemo" "$@" >"$work/stdout" 2>"$work/stderr" &
  program_pid=$!
}

# Gives the window $1 the keyboard focus.
focus_window() {
  timeout 10 xdotool windowfocus --sync "$1" || true
}

# Types a key chord into the focused window.
press() {
  timeout 10 xdotool key --delay 100 "$1"
}

# Milliseconds of the wall clock, and sleeping until $1 ms after the moment $2.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
sleep_until() {
  local left=$(($2 + $1 - $(now_ms)))
  ((left > 0)) && sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
  return 0
}

program_running() { kill -0 "$program_pid" 2>/dev/null; }

# Sets window_x, window_y, window_width, window_height from the X server.
read_window_geometry() {
  local info
  info=$(xwininfo -id "$1")
  window_x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  window_y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  window_width=$(awk '/Width:/ {print $2}' <<<"$info")
  window_height=$(awk '/Height:/ {print $2}' <<<"$info")
}

# Prints "width height" of the box around every non-black pixel of the window, from a
# screenshot of the root window ("0 0" when all is black).
content_box() {
  read_window_geometry "$1"
  timeout 20 import -window root "$work/root.png"
  convert "$work/root.png" -crop "${window_width}x${window_height}+${window_x}+${window_y}" +repage \
    -fill white +opaque black -bordercolor black -border 1 -format "%@" info: 2>/dev/null |
    sed -E 's/^([0-9]+)x([0-9]+).*/\1 \2/'
}

# Resizes the window, then prints its content box once two screenshots in a row agree
# (the program has presented at the new size); "0 0" if that does not happen within 15 s.
content_box_at_size() {
  local window=$1 width=$2 height=$3 previous="" box deadline=$((SECONDS + 15))
  timeout 10 xdotool windowsize --sync "$window" "$width" "$height" || true
  while ((SECONDS < deadline)); do
    read_window_geometry "$window"
    if [[ "$window_width" == "$width" && "$window_height" == "$height" ]]; then
      box=$(content_box "$window")
      if [[ "$box" != "0 0" && "$box" == "$previous" ]]; then
        echo "$box"
        return
      fi
      previous=$box
    fi
    sleep 0.2
  done
  echo "0 0"
}

# True when $1 / $2 is within 2% of $3 / $4.
ratio_near() {
  awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" \
    'BEGIN { r = (a * d) / (b * c); exit !(r > 0.98 && r < 1.02) }'
}

# --- A real window, its 4:3 content, and closing it -------------------------------------
start_program
window=$(find_window || true)
if [[ -z "$window" ]]; then
  fail "no window appeared; stderr: $(cat "$work/stderr")"
  exit 1
fi
if [[ "$(xdotool getwindowname "$window")" == "$name" ]]; then
  pass "a window named '$name' opened"
else
  fail "the window is named '$(xdotool getwindowname "$window")', not '$name'"
fi

# A 4:3 picture fills a wide window's height and a tall window's width: from the tall to the
# wide window it grows by (4 x wide height) / (3 x tall width) across and down, and so does
# its content box, whatever the content is. A picture stretched to the window would not.
# Both sizes fit on the 1024x768 screen from its corner: the screenshot crops the rest.
wide_width=1000 wide_height=600 tall_width=600 tall_height=760
timeout 10 xdotool windowmove --sync "$window" 0 0 || true
read -r wide_box_width wide_box_height < <(content_box_at_size "$window" $wide_width $wide_height)
read -r tall_box_width tall_box_height < <(content_box_at_size "$window" $tall_width $tall_height)
if [[ "$wide_box_width" == 0 || "$tall_box_width" == 0 ]]; then
  fail "the window showed nothing but black"
else
  pass "the window shows non-black content"
  echo "   content ${wide_box_width}x${wide_box_height} in ${wide_width}x${wide_height}," \
    "${tall_box_width}x${tall_box_height} in ${tall_width}x${tall_height}"
  growth_numerator=$((4 * wide_height)) growth_denominator=$((3 * tall_width))
  if ratio_near "$wide_box_width" "$tall_box_width" $growth_numerator $growth_denominator &&
    ratio_near "$wide_box_height" "$tall_box_height" $growth_numerator $growth_denominator; then
    pass "the content keeps 4:3 in a wide and in a tall window"
  else
    fail "the content is not shown at 4:3"
  fi
fi

"$request_window_close" "$window"
wait_for_exit 15
if [[ "$exit_status" == 125 ]]; then
  pass "closing the window ends the run with status 125"
else
  fail "closing the window gave status $exit_status, not 125"
fi
if grep -qxF "$name: window closed; the program was stopped" "$work/stderr"; then
  pass "closing the window is reported on stderr"
else
  fail "no 'window closed' line on stderr: $(cat "$work/stderr")"
fi

# --- A scripted key ends the program; its exit code comes back ---------------------------
start_program --keys 2:tap:space
window=$(find_window || true)
[[ -n "$window" ]] || fail "no window for the scripted run"
wait_for_exit 20
if [[ "$exit_status" == 0 ]]; then
  pass "a key from --keys ends the program with its exit code 0"
else
  fail "the scripted run gave status $exit_status; stderr: $(cat "$work/stderr")"
fi

# --- A key typed on the X server's keyboard reaches the program --------------------------
start_program
window=$(find_window || true)
if [[ -z "$window" ]]; then
  fail "no window for the typed key"
else
  focus_window "$window"
  press space
  wait_for_exit 15
  if [[ "$exit_status" == 0 ]]; then
    pass "a key typed into the window ends the program with exit code 0"
  else
    fail "the typed key gave status $exit_status; stderr: $(cat "$work/stderr")"
  fi
fi

# --- An X error about a window that is not the program's ---------------------------------
start_program
window=$(find_window || true)
if [[ -z "$window" ]]; then
  fail "no window for the drag from a gone window"
else
  # The drag comes before the key: a run it ended would not end with the key's status 0.
  "$send_drag_from_gone_window" "$window"
  focus_window "$window"
  press space
  wait_for_exit 15
  if [[ "$exit_status" == 0 ]]; then
    pass "a drag from a window that is gone leaves the run going: a key after it ends it with 0"
  else
    fail "after a drag from a window that is gone: status $exit_status; stderr: $(cat "$work/stderr")"
  fi
fi

# --- The window's own keys never reach the program; screenshots and a GIF --------------
capture=$work/capture
# In sharp the -4x3 screenshot is the indexed picture in 5 x 6 blocks; after Ctrl+F7 it is
# the crt view screenshot.
start_program --capture-dir "$capture" --look sharp
window=$(find_window || true)
if [[ -z "$window" ]]; then
  fail "no window for the host keys"
else
  focus_window "$window"
  shot=$capture/$name-0001.png
  shot_4x3=$capture/$name-0001-4x3.png
  press ctrl+F5
  if wait_for_line "$work/stdout" "$name: screenshot \"$shot\" (and \"$shot_4x3\")" 10; then
    pass "Ctrl+F5 reports its screenshot on stdout"
  else
    fail "no screenshot line on stdout: $(cat "$work/stdout") $(cat "$work/stderr")"
  fi
  wait_for_title "$window" "$name - screenshot $name-0001.png" 5 || fail "no screenshot note in the title"
  # The note of each key, in turn: each key was seen by the host.
  for step in "ctrl+F12:speed 125%" "ctrl+F11:speed 100%" "alt+Pause:paused" "alt+Pause:resumed" "ctrl+F7:look crt"; do
    press "${step%%:*}"
    wait_for_title "$window" "$name - ${step#*:}" 5 || fail "${step%%:*} did not show '${step#*:}' in the title"
  done
  # The second screenshot in the look Ctrl+F7 switched to.
  crt_4x3=$capture/$name-0002-4x3.png
  press ctrl+F5
  wait_for_line "$work/stdout" "$name: screenshot \"$capture/$name-0002.png\" (and \"$crt_4x3\")" 10 ||
    fail "no second screenshot line on stdout: $(cat "$work/stdout") $(cat "$work/stderr")"
  press alt+Return
  press alt+Return
  press ctrl+F6
  wait_for_line "$work/stdout" "$name: recording \"$capture/$name-0001.gif\"" 10 || fail "Ctrl+F6 started no recording"
  sleep 1
  press ctrl+F6
  wait_for_line "$work/stdout" "$name: recorded \"$capture/$name-0001.gif\"" 10 || fail "Ctrl+F6 did not end the recording"
  sleep 1
  if program_running; then
    pass "Ctrl+F5, Ctrl+F6, Ctrl+F7, Ctrl+F11, Ctrl+F12, Alt+Pause and Alt+Enter did not reach the program"
  else
    fail "a host key reached the program, which ended; stderr: $(cat "$work/stderr")"
  fi
  press space
  wait_for_exit 15
  [[ "$exit_status" == 0 ]] || fail "a key after the host keys gave status $exit_status, not 0"

  description=$("$capture_check" describe "$shot" || true)
  used=" $(sed -n 's/^used //p' <<<"$description") "
  if grep -qx "size 320x200" <<<"$description" && grep -qx "entry 15 255 255 255" <<<"$description" &&
    [[ "$used" == *" 9 "* && "$used" == *" 13 "* && "$used" == *" 14 "* && "$used" == *" 15 "* ]]; then
    pass "the screenshot is 320x200 with the four lines' colours 15, 14, 13 and 9, and 15 is white"
  else
    fail "the screenshot does not show the font demo: $description"
  fi
  "$fontdemo" --headless --keys 1:tap:space --screenshot "0.5:$work/reference.png" >/dev/null 2>&1 ||
    fail "the headless reference run failed"
  if "$capture_check" same "$shot" "$work/reference.png"; then
    pass "the screenshot is the picture a headless run shows"
  else
    fail "the screenshot differs from the headless picture"
  fi
  if "$capture_check" enlargement "$shot" "$shot_4x3" >/dev/null; then
    pass "with --look sharp the -4x3 screenshot is the same picture at 1600x1200 in blocks"
  else
    fail "the sharp -4x3 screenshot is not the picture at 1600x1200: $("$capture_check" enlargement "$shot" "$shot_4x3")"
  fi
  "$fontdemo" --headless --keys 1:tap:space --look crt --view-screenshot "0.5:$work/reference-crt.png" >/dev/null 2>&1 ||
    fail "the headless crt reference run failed"
  if "$capture_check" same-rgb "$crt_4x3" "$work/reference-crt.png" >/dev/null; then
    pass "after Ctrl+F7 the -4x3 screenshot is the headless crt view screenshot"
  else
    fail "the crt -4x3 screenshot is not the crt view screenshot: $("$capture_check" same-rgb "$crt_4x3" "$work/reference-crt.png")"
  fi
  if [[ "$(identify -format "%m\n" "$capture/$name-0001.gif" 2>/dev/null | head -n 1)" == GIF ]]; then
    pass "Ctrl+F6 wrote a GIF"
  else
    fail "$capture/$name-0001.gif is no GIF"
  fi
fi

# --- Alt+Pause stops emulated time -------------------------------------------------------
# The key is due at 3 s of emulated time; paused at about 1 s, the program is still there
# at 4.5 s, and after the resume it still needs the rest of its 3 s.
started=$(now_ms)
start_program --keys 3:tap:space
window=$(find_window || true)
if [[ -z "$window" ]]; then
  fail "no window for the pause"
else
  focus_window "$window"
  sleep_until 1000 "$started"
  press alt+Pause
  wait_for_title "$window" "$name - paused" 5 || fail "no 'paused' in the title"
  sleep_until 4500 "$started"
  if program_running; then
    pass "paused at about 1 s, the program still runs at 4.5 s (its key was due at 3 s)"
  else
    fail "the program ended while paused"
  fi
  resumed=$(now_ms)
  press alt+Pause
  wait_for_exit 15
  ran_ms=$(($(now_ms) - resumed))
  if [[ "$exit_status" == 0 ]] && ((ran_ms >= 1000)); then
    pass "after Alt+Pause again it ends with status 0, ${ran_ms} ms later"
  else
    fail "after the resume: status $exit_status after ${ran_ms} ms (0 after 1 s or more expected)"
  fi
fi

# --- Closing the window while paused ------------------------------------------------------
start_program
window=$(find_window || true)
if [[ -n "$window" ]]; then
  focus_window "$window"
  press alt+Pause
  wait_for_title "$window" "$name - paused" 5 || fail "no 'paused' in the title"
  "$request_window_close" "$window"
  wait_for_exit 15
  if [[ "$exit_status" == 125 ]]; then
    pass "closing the paused window ends the run with status 125"
  else
    fail "closing the paused window gave status $exit_status"
  fi
else
  fail "no window to close while paused"
fi

# --- --pause-on-focus-loss ----------------------------------------------------------------
# Another window, open before, takes the focus at about 1 s: the program's key, due at 3 s,
# waits until the focus comes back.
"$fontdemo" >/dev/null 2>&1 &
other_pid=$!
other_window=$(find_window "$other_pid" || true)
started=$(now_ms)
start_program --pause-on-focus-loss --keys 3:tap:space
window=$(find_window || true)
if [[ -n "$window" && -n "$other_window" ]]; then
  focus_window "$window"
  sleep_until 1000 "$started"
  focus_window "$other_window"
  if wait_for_title "$window" "$name - paused" 5; then
    pass "the window pauses when it loses the focus"
  else
    fail "no pause on focus loss (title '$(xdotool getwindowname "$window")')"
  fi
  sleep_until 4500 "$started"
  program_running || fail "the program ended while its window had no focus"
  focus_window "$window"
  wait_for_exit 15
  if [[ "$exit_status" == 0 ]]; then
    pass "with the focus back it runs on and ends with status 0"
  else
    fail "with the focus back: status $exit_status"
  fi
else
  fail "no windows for --pause-on-focus-loss"
fi
stop_pid "$other_pid"
other_pid=""

# --- A capture folder that cannot be written ----------------------------------------------
echo "not a folder" >"$work/plain-file"
start_program --capture-dir "$work/plain-file/capture"
window=$(find_window || true)
if [[ -n "$window" ]]; then
  focus_window "$window"
  press ctrl+F5
  deadline=$((SECONDS + 10))
  while [[ ! -s "$work/stderr" ]] && ((SECONDS < deadline)); do sleep 0.1; done
  sleep 0.5
  if [[ "$(wc -l <"$work/stderr")" == 1 ]] && grep -q "no screenshot: .*plain-file" "$work/stderr" && program_running; then
    pass "an unwritable capture folder gives one line on stderr and the run goes on"
  else
    fail "unwritable capture folder: stderr '$(cat "$work/stderr")'"
  fi
  press space
  wait_for_exit 15
  [[ "$exit_status" == 0 ]] || fail "after the failed screenshot: status $exit_status"
  [[ "$(cat "$work/plain-file")" == "not a folder" ]] || fail "the file in the folder's place changed"
else
  fail "no window for the unwritable capture folder"
fi

# --- --record: the same recording as headless (a stopped run: window_outputs_test.sh) ------
start_program --record "$work/window.gif" --keys 1:tap:space
wait_for_exit 20
if [[ "$exit_status" == 0 ]] && grep -qxF "$name: recorded \"$work/window.gif\"" "$work/stderr"; then
  "$fontdemo" --headless --record "$work/headless.gif" --keys 1:tap:space 2>/dev/null
  mkdir "$work/window-frames" "$work/headless-frames"
  convert "$work/window.gif" -coalesce "$work/window-frames/%04d.png"
  convert "$work/headless.gif" -coalesce "$work/headless-frames/%04d.png"
  same=true
  [[ "$(identify -format "%T " "$work/window.gif")" == "$(identify -format "%T " "$work/headless.gif")" ]] || same=false
  [[ "$(ls "$work/window-frames")" == "$(ls "$work/headless-frames")" ]] || same=false
  for frame in "$work"/window-frames/*.png; do
    [[ "$same" == true ]] || break
    differing=$(compare -metric AE "$frame" "$work/headless-frames/$(basename "$frame")" null: 2>&1 | awk '{print $1}' || true)
    [[ "$differing" == 0 ]] || same=false
  done
  if [[ "$same" == true ]]; then
    pass "--record in the window gives the frames and delays of a headless recording"
  else
    fail "the window's recording differs from the headless one"
  fi
else
  fail "--record in the window: status $exit_status; stderr: $(cat "$work/stderr")"
fi

if [[ "$failed" == true ]]; then
  echo "some window checks failed" >&2
  exit 1
fi
echo "all window checks passed"
