#!/usr/bin/env bash
# The web build's tests: the game-logic suites compiled to WebAssembly and run under node
# (platform_tests, game_tests), then the page in headless Chromium (tests/web/). Installs
# what is missing and builds first, as scripts/web.sh --build does.
#   scripts/web-test.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web.sh --build
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --build --preset web
ctest --preset web "$@"
# The DevTools client's one package, at the version the lock file names.
if ! node -e "const want = require('./tests/web/package-lock.json').packages['node_modules/ws'].version;
              process.exit(require('./tests/web/node_modules/ws/package.json').version === want ? 0 : 1)" \
        2>/dev/null; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
node --test tests/web/
