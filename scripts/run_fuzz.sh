#!/usr/bin/env bash
# Runs the keyboard fuzzer for a bounded time from the seed corpus (a copy, so the repository's
# corpus stays as committed): ./scripts/run_fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
log="$work/fuzz.log"
if ! build/fuzz/bin/key_fuzz "$work" -max_total_time="$seconds" -seed=1 -timeout=60 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" >"$log" 2>&1; then
  tail -40 "$log"
  echo "fuzz: a finding (see above)" >&2
  exit 1
fi
grep -E "^#[0-9]+.*DONE|^stat::number_of_executed_units|^stat::peak_rss_mb" "$log"
echo "fuzz: no findings in $seconds s"
