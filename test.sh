#!/usr/bin/env bash
# Builds everything and runs all tests: the DOS executables, the release and the sanitizer
# builds with their test suites (DOSBox and window tests included), then fuzzing: every fuzz
# target at once for FUZZ_SECONDS (default 300).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
# The real MS-DOS executables first: the DOSBox tests of both host builds run them.
echo "== dos build"
cmake --preset dos >/dev/null
cmake --build --preset dos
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
