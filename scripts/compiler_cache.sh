#!/bin/sh
# The presets' compiler launcher: the compiler through ccache where it is installed, else the
# compiler itself. Paths under the source tree are hashed relative to it, so a fresh clone or
# another worktree reuses the objects compiled for this one.
if command -v ccache >/dev/null 2>&1; then
  CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "$0")/.." && pwd)}
  CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  export CCACHE_BASEDIR CCACHE_NOHASHDIR
  exec ccache "$@"
fi
exec "$@"
