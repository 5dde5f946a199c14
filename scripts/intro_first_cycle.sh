#!/usr/bin/env bash
# Prints the key script and the time limit that record the intro's first cycle headless on a
# machine: title, greetings, the next title's start, then Esc held for the fade-out and the
# credit. Prints nothing when the cycle takes more than 600 emulated seconds there, and
# nothing with status 3 when the intro ends before that (on too little memory, say).
#   scripts/intro_first_cycle.sh INTRO_BINARY [--machine NAME] [--cycles N] [--speed P] ...
# The scene passes last longer on a slower machine, so a headless trace of the same machine
# tells when the title comes back: the first stable palette (three refreshes or more) in mode
# 13h that repeats an earlier one, not counting the one just before it.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 INTRO_BINARY [machine options...]" >&2; exit 2; }
binary=$1
shift
# The trace, then a line with the run's status.
next_title=$( { "$binary" --headless "$@" --until 600 --trace /dev/fd/3 3>&1 1>/dev/null 2>/dev/null; echo "status $?"; } | awk -F'\t' '
  /^status / { if ($0 != "status 124") print "ended"; exit }
  NF == 5 && $3 == "13" {
    if ($5 != dac) { if (count >= 3) stable[++n] = dac; dac = $5; count = 0 }
    if (++count == 2) second = $2
    if (count == 3) for (i = 1; i < n; i++) if (stable[i] == dac) { print second / 1e9; exit }
  }') || true
[ -n "$next_title" ] || exit 0
[ "$next_title" != ended ] || exit 3
# Esc at the title pass's second refresh: on the fastest machines the whole pass lasts a few
# refreshes. The fade-out that follows still shows the title scene; the program ends by itself
# after the credit.
awk -v t="$next_title" 'BEGIN { printf "%.6f:down:esc %.0f\n", t, t + 60.5 }'
