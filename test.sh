#!/usr/bin/env bash
# Builds everything and runs all tests: the DOS executables, the web pages, the release and
# the sanitizer builds with their test suites (DOSBox, window and Chromium tests included),
# then fuzzing: every fuzz target at once for FUZZ_SECONDS (default 300).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh test
# The real MS-DOS executables first: the DOSBox tests of both host builds run them.
echo "== dos build"
cmake --preset dos >/dev/null
cmake --build --preset dos
# The web pages: the release tests run them in Chromium against the native programs.
echo "== web build"
cmake --preset web >/dev/null
cmake --build --preset web
export VKR_REQUIRE_WEB_TEST=1
for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
echo "== fuzzing"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets
bash scripts/run_fuzz.sh "${FUZZ_SECONDS:-300}"
