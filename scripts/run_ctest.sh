#!/usr/bin/env bash
# Runs a preset's tests with ctest, then names each skipped test with the reason it printed:
# ctest shows the output of failed tests only. The reasons come from ctest's JUnit file
# (build/PRESET/ctest-results.xml). Exits with ctest's status.
#   bash scripts/run_ctest.sh PRESET [more ctest options]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PRESET [ctest options]" >&2; exit 2; }
cd "$(dirname "$0")/.."
preset=$1
shift
results=ctest-results.xml  # ctest writes it in the preset's build folder
rm -f "build/$preset/$results"
status=0
ctest --preset "$preset" --output-junit "$results" "$@" || status=$?
[ -f "build/$preset/$results" ] && awk -f scripts/skip_reasons.awk "build/$preset/$results"
exit "$status"
