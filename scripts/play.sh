#!/usr/bin/env bash
# Installs what is missing, builds the game (release) and starts it. Extra arguments go to
# the game, e.g. ./scripts/play.sh --screenshot shot.png --frames 300
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tombwright
exec ./build/release/app/tombwright "$@"
