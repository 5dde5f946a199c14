#!/usr/bin/env bash
# The window host on a virtual X server (Xvfb): a real window opens and shows the display at
# 4:3, keys from a script and from the X keyboard reach the program, its exit code comes
# back, and closing the window stops it with status 125.
#
#   window_host_test.sh <fontdemo binary> <request_window_close binary>
#
# fontdemo waits for any key in mode 13h, then exits 0.
set -euo pipefail

if [[ "${1:-}" != --inside-x-server ]]; then
  if [[ $# -ne 2 ]]; then
    echo "usage: $0 <fontdemo binary> <request_window_close binary>" >&2
    exit 2
  fi
  for tool in xvfb-run xdotool xwininfo import convert; do
    # 77: skipped (ctest SKIP_RETURN_CODE); the project's setup script installs these.
    command -v "$tool" >/dev/null || { echo "window_host_test: $tool is not installed; skipped" >&2; exit 77; }
  done
  # timeout ends xvfb-run (and with it the X server) by its id if anything hangs.
  timeout --kill-after=10 180 xvfb-run -a -s "-screen 0 1024x768x24" "$BASH" "$0" --inside-x-server "$1" "$2"
  exit $?
fi

# In a sanitizer build, the X11, GL and D-Bus libraries under SDL keep a few allocations
# until exit; the window host's own code has its leak checks in the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fontdemo=$2
request_window_close=$3
name=$(basename "$fontdemo")
work=$(mktemp -d)
program_pid=""
failed=false

# Ends the program started last, by its id, if it still runs: SIGTERM, then after 10 s SIGKILL.
stop_program() {
  [[ -n "$program_pid" ]] || return 0
  kill "$program_pid" 2>/dev/null || true
  local deadline=$((SECONDS + 10))
  while kill -0 "$program_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -KILL "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

cleanup() {
  stop_program
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failed=true
}
pass() { echo "ok: $*"; }

start_program() {
  stop_program
  "$fontdemo" "$@" >"$work/stdout" 2>"$work/stderr" &
  program_pid=$!
}

# Prints the program's window id once it is mapped; fails after 15 s.
find_window() {
  timeout 15 xdotool search --sync --onlyvisible --name "^${name}\$" | head -n 1
}

# Waits up to $1 seconds for the program to end; sets exit_status.
wait_for_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$program_pid" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      stop_program
      exit_status="none (still running after $1 s)"
      return
    fi
    sleep 0.1
  done
  exit_status=0
  wait "$program_pid" || exit_status=$?
  program_pid=""
}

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
  fail "no window named '$name' appeared; stderr: $(cat "$work/stderr")"
  exit 1
fi
pass "a window named '$name' opened"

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
  timeout 10 xdotool windowfocus --sync "$window" || true
  timeout 10 xdotool key --delay 100 space
  wait_for_exit 15
  if [[ "$exit_status" == 0 ]]; then
    pass "a key typed into the window ends the program with exit code 0"
  else
    fail "the typed key gave status $exit_status; stderr: $(cat "$work/stderr")"
  fi
fi

if [[ "$failed" == true ]]; then
  echo "some window checks failed" >&2
  exit 1
fi
echo "all window checks passed"
