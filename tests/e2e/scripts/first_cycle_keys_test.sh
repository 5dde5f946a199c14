#!/usr/bin/env bash
# The key script of scripts/intro_first_cycle.sh (play.sh's headless default) on machines of
# every speed: the run ends by itself with the credit, and its Esc comes within the second
# title pass, counted in the intro's own Esc tests (port 60h reads, from 0): 200 in the title
# loop, one after it, 200 in the greetings loop, two after it, then the second title pass's
# (403..602).
#   first_cycle_keys_test.sh SCRIPTS_DIR INTRO_BINARY CREDIT_LINE_HEADER
set -euo pipefail
scripts=$1 intro=$2
credit=$(sed -n 's/.*kCreditLine\[\] = "\([^"]*\)".*/\1/p' "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$1]: $2"; failures=$((failures + 1)); }

machines=(
  "--machine 386dx40"
  "--machine 486dx2-66"
  ""
  "--machine fast"
  "--machine fast --speed 1000"
  "--machine pentium90 --speed 25"
  "--machine 386dx40 --speed 400"
  "--cycles 12000 --video-bus none"
)
for machine in "${machines[@]}"; do
  read -r -a options <<<"$machine"
  first_cycle=$(bash "$scripts/intro_first_cycle.sh" "$intro" "${options[@]}")
  [ -n "$first_cycle" ] || { fail "$machine" "no key script"; continue; }
  set +e
  "$intro" --headless "${options[@]}" --keys "${first_cycle% *}" --until "${first_cycle#* }" \
    --port-log "$work/ports.txt" --trace "$work/trace.txt" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  set -e
  [ "$status" -eq 0 ] || { fail "$machine" "status $status: $(cat "$work/err.txt")"; continue; }
  grep -qxF "$credit" "$work/out.txt" || fail "$machine" "no credit line on the console"
  [ "$(tail -1 "$work/trace.txt" | cut -f3)" = 03 ] || fail "$machine" "does not end on the text screen"
  first_esc_read=$(awk '$2 == "01" { print NR - 1; exit }' "$work/ports.txt")
  if [ -z "$first_esc_read" ] || [ "$first_esc_read" -lt 403 ] || [ "$first_esc_read" -gt 602 ]; then
    fail "$machine" "Esc seen at Esc test ${first_esc_read:-never}, not in the second title pass (403..602)"
  fi
  echo "ok [$machine]: ${first_cycle% *}, Esc seen at Esc test $first_esc_read"
done
[ "$failures" -eq 0 ]
