#!/usr/bin/env bash
# Builds the web pages and serves them on this machine: bash scripts/serve_web.sh [PORT]
# (8000 unless given; a free port when that one is taken). Open the address it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web
exec node scripts/web_server.mjs build/web/site "${1:-8000}"
