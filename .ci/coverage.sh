#!/usr/bin/env bash
# Coverage of the library by the test suite (a measurement, not a gate).
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/coverage.sh
