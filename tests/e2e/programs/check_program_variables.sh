#!/usr/bin/env bash
# The programs' variables (not the sanitizers' own __ symbols) must all be known to the resets in
# host/program_variables/ (or be scratch that is written before it is read): compares the data
# symbols of the program libraries with the list.
set -euo pipefail
expected="Blue FadeInFlag FontOffset FontSegment FrameBuffer FrameCounter Green HeightMap LightPathX LightPathY LightX LightY PaletteIndex PathIndex RandomSeed Red SavedPalette"
actual=$(for library in "$@"; do nm -C --defined-only "$library"; done |
  awk '$2 ~ /^[bBdDgGsS]$/ && $NF !~ /^__/ { name = $NF; sub(/.*::/, "", name); print name }' | sort -u | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "program variables changed; update host/program_variables/ and this list"
  echo "expected: $expected"
  echo "actual:   $actual"
  exit 1
fi
echo "program variables: $actual"
