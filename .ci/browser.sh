#!/usr/bin/env bash
# The page of kxconfig serve in headless Chromium: installs the browser, its
# driver and Selenium, builds, and runs the browser test, which must run here
# (a missing browser fails it instead of skipping it). Its screenshots are
# left in build/tests/kxconfig/serve/, and the README's picture of the page,
# docs/serve.png, is written again from the same run, so that it shows the
# page as it is (KXCONFIG_SCREENSHOT= leaves it alone).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh chromium chromium-driver python3-selenium
BUILD="${BUILD:-build}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "${JOBS:-4}" --target kxconfig kxdevice
KXCONFIG_SCREENSHOT="${KXCONFIG_SCREENSHOT-$PWD/docs/serve.png}" KXCONFIG_BROWSER_REQUIRED=1 \
  ctest --test-dir "$BUILD" -R '^kxconfig_serve_browser$' --output-on-failure --no-tests=error
