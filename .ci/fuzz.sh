#!/usr/bin/env bash
# Every fuzz target for 30 seconds (FUZZ_SECONDS to change) under
# AddressSanitizer and UndefinedBehaviorSanitizer; a crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" exec fuzz/run-fuzz.sh
