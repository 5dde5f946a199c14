#!/usr/bin/env bash
# play.sh without a display, on a copy of the checkout whose set-up and build are stand-ins
# (the programs are this build's): a bad or repeated option is the program's own message and
# status, with nothing of play.sh's before it; -h is what it is to the program; an option for
# the window is the program's own refusal; an intro that ends early is not taken for a long
# cycle; a read-only checkout is one line; a run with good options still runs.
#   play_sh_test.sh SOURCE_DIR INTRO_BINARY FONTDEMO_BINARY
set -euo pipefail
source_dir=$(realpath "$1") intro=$(realpath "$2") fontdemo=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$1]: $2"; failures=$((failures + 1)); }
passed() { [ "$failures" -eq "$1" ] && echo "ok [$2]: $3"; }  # passed FAILURES_BEFORE CASE NOTE

checkout=$work/checkout
mkdir -p "$checkout/scripts" "$checkout/build/play/bin" "$work/bin" "$work/run"
cp "$source_dir/play.sh" "$checkout/"
cp "$source_dir/scripts/intro_first_cycle.sh" "$checkout/scripts/"
printf '#!/bin/sh\n' >"$checkout/scripts/setup.sh"
ln -s "$intro" "$checkout/build/play/bin/intro"
ln -s "$fontdemo" "$checkout/build/play/bin/fontdemo"
printf '#!/bin/sh\necho "cmake $*" >>"%s/cmake.log"\n' "$work" >"$work/bin/cmake"
chmod +x "$work/bin/cmake"

# play.sh ARGS... with no display, from $work/run: sets out, err and status.
play() {
  set +e
  (cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" \
    bash "$checkout/play.sh" "$@" >"$work/out" 2>"$work/err")
  status=$?
  set -e
  out=$(cat "$work/out") err=$(cat "$work/err")
}
# The program itself with ARGS...: sets want_out, want_err and want_status.
program() {
  set +e
  (cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY "$@" >"$work/out" 2>"$work/err")
  want_status=$?
  set -e
  want_out=$(cat "$work/out") want_err=$(cat "$work/err")
}
same_as_program() {  # same_as_program CASE FAILURES_BEFORE
  [ "$status" -eq "$want_status" ] || fail "$1" "status $status, the program's is $want_status: $err"
  [ "$out" = "$want_out" ] || fail "$1" "standard output: [$out], the program's: [$want_out]"
  [ "$err" = "$want_err" ] || fail "$1" "standard error: [$err], the program's: [$want_err]"
  passed "$2" "$1" "status $status, ${err:-no message}" || true
}

# Refused by the program: the same words and status as the program's own headless run.
bad_options=(
  "--machine fast --machine 386dx40"
  "--memory 64 --memory 128"
  "--until soon"
  "-h"
  "--keys 1:tap:nokey"
  "--record run.txt"
  "--frames fr --trace fr/trace.txt"
  "--rom-font missing.bin"
  "--headless --present-log present.txt"
)
for options in "${bad_options[@]}"; do
  read -r -a args <<<"$options"
  before=$failures
  play "${args[@]}"
  program "$intro" --headless "${args[@]}"
  [ "$want_status" -eq 2 ] || fail "$options" "the program itself takes it (status $want_status)"
  same_as_program "$options" "$before"
done
before=$failures
play fontdemo --speed 0
program "$fontdemo" --headless --speed 0
same_as_program "fontdemo --speed 0" "$before"

# The program's check that play.sh asks for first runs nothing, writes nothing and leaves a
# font in a pipe unread (it could be read once only).
before=$failures
mkfifo "$work/run/font.fifo"
set +e
check_out=$(cd "$work/run" && VKR_CHECK_OPTIONS=1 timeout 20 "$intro" --headless --until 5 --trace trace.txt \
  --record run.gif --rom-font font.fifo 2>&1)
check_status=$?
set -e
[ "$check_status" -eq 0 ] || fail "check only" "status $check_status: $check_out"
[ -z "$check_out" ] || fail "check only" "it said: $check_out"
[ "$(ls "$work/run")" = font.fifo ] || fail "check only" "it wrote: $(ls "$work/run")"
rm "$work/run/font.fifo"
passed "$before" "check only" "status 0, nothing written" || true

# Options for the window: the program's own run says there is no display to open one on.
for options in "--present-log present.txt" "--fullscreen" "--window-scale 2 --until 1"; do
  read -r -a args <<<"$options"
  before=$failures
  play "${args[@]}"
  program "$intro" "${args[@]}"
  [ "$want_status" -eq 3 ] || fail "$options" "the program's window run gave status $want_status"
  same_as_program "$options" "$before"
done

before=$failures
play --help
program "$intro" --help
same_as_program "--help" "$before"

# Too little memory ends the intro at once: its own message, no word of a long first cycle.
before=$failures
play --memory 128
[ "$status" -eq 203 ] || fail "--memory 128" "status $status: $err"
[[ "$out" != *"first cycle"* ]] || fail "--memory 128" "play.sh spoke of the first cycle: $out"
[[ "$out" == *"Runtime error 203"* ]] || fail "--memory 128" "not the program's message: $out"
passed "$before" "--memory 128" "status $status" || true

# Good options still run, headless, into intro.gif.
rm -f "$work/run/intro.gif"
before=$failures
play --until 0.5
[ "$status" -eq 124 ] || fail "--until 0.5" "status $status: $err"
[ "$out" = "intro: no display here; running it headless" ] || fail "--until 0.5" "standard output: $out"
[ -s "$work/run/intro.gif" ] || fail "--until 0.5" "no intro.gif"
passed "$before" "--until 0.5" "status $status" || true

# A read-only checkout: one line before the set-up or the build runs.
rm -f "$work/cmake.log"
readonly_play=()
if [ "$(id -u)" -ne 0 ]; then
  chmod -R a-w "$checkout"
  readonly_play=(bash "$checkout/play.sh")
elif unshare --mount --propagation private true 2>/dev/null; then
  readonly_play=(unshare --mount --propagation private
    sh -c 'mount --bind -o ro "$1" "$1" && exec bash "$1/play.sh"' sh "$checkout")
fi
if [ ${#readonly_play[@]} -gt 0 ]; then
  before=$failures
  set +e
  message=$(cd "$work/run" && env -u DISPLAY PATH="$work/bin:$PATH" "${readonly_play[@]}" 2>&1)
  status=$?
  set -e
  chmod -R u+w "$checkout"
  [ "$status" -eq 1 ] || fail "read-only" "status $status: $message"
  [ "$(wc -l <<<"$message")" -eq 1 ] || fail "read-only" "not one line: $message"
  [[ "$message" == "play.sh: the build needs a writable checkout"* ]] || fail "read-only" "message: $message"
  [ ! -e "$work/cmake.log" ] || fail "read-only" "cmake ran: $(cat "$work/cmake.log")"
  passed "$before" "read-only checkout" "$message" || true
else
  echo "read-only checkout: not tried (root without unshare)"
fi
[ "$failures" -eq 0 ]
