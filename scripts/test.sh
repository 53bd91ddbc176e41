#!/usr/bin/env bash
# Installs what is missing, builds everything (debug) and runs every test through CTest.
# Rendering tests need a display: without one the tests run inside a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset debug "$@"
fi
exec ctest --preset debug "$@"
