#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
#   scripts/test.sh                 debug build
#   scripts/test.sh --preset asan   the same under the address and undefined-behaviour
#                                   sanitizers (any CMake preset of CMakePresets.json)
# Further arguments go to ctest. Rendering tests need a display: without one the tests run
# inside a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=debug
if [[ "${1:-}" == "--preset" ]]; then
    if [[ -z "${2:-}" ]]; then
        echo "usage: scripts/test.sh [--preset NAME] [ctest arguments]" >&2
        exit 2
    fi
    preset=$2
    shift 2
fi
./scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset" "$@"
fi
exec ctest --preset "$preset" "$@"
