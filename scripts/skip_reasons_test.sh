#!/usr/bin/env bash
# skip_reasons.awk on a made-up ctest JUnit file: a GoogleTest skip with a two-line reason
# holding XML escapes, a shell test's skip line, a skip with no reason, a passed test that
# mentions skipping and a failed one; only the skips are listed, each with its reason.
set -euo pipefail
cd "$(dirname "$0")"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
cat >"$results" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux-c++"
	tests="5"
	skipped="3"
	>
	<testcase name="Paths/OutputTest.ReadOnly/read_only" classname="Paths/OutputTest.ReadOnly/read_only" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Running main() from gtest_main.cc
[ RUN      ] Paths/OutputTest.ReadOnly/read_only
/src/tests/host/output_test.cpp:110: Skipped
run as root &amp; permissions &lt;0500&gt; do not stop it
second line
[  SKIPPED ] Paths/OutputTest.ReadOnly/read_only (97 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Paths/OutputTest.ReadOnly/read_only
</system-out>
	</testcase>
	<testcase name="Window.Passes" classname="Window.Passes" time="0.1" status="run">
		<system-out>Skipping nothing: all checks passed
</system-out>
	</testcase>
	<testcase name="window_under_xvfb" classname="window_under_xvfb" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>window_test: xdotool is not installed; skipped
</system-out>
	</testcase>
	<testcase name="Quiet.Skip" classname="Quiet.Skip" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="Broken.Fails" classname="Broken.Fails" time="0.1" status="fail">
		<failure message="Failed">skipped nothing</failure>
		<system-out>it failed
</system-out>
	</testcase>
</testsuite>
EOF
expected='Skipped tests and why:
  Paths/OutputTest.ReadOnly/read_only: run as root & permissions <0500> do not stop it; second line
  window_under_xvfb: window_test: xdotool is not installed; skipped
  Quiet.Skip: no reason printed (SKIP_RETURN_CODE=77)
3 skipped'
got=$(awk -f skip_reasons.awk "$results")
if [[ "$got" != "$expected" ]]; then
  printf 'skip_reasons_test: expected\n%s\ngot\n%s\n' "$expected" "$got" >&2
  exit 1
fi
# No skip, no list.
got=$(sed -n '/Window.Passes/,/<\/testcase>/p' "$results" | awk -f skip_reasons.awk)
[[ -z "$got" ]] || { printf 'skip_reasons_test: listed without a skip:\n%s\n' "$got" >&2; exit 1; }
echo "skip_reasons_test: passed"
