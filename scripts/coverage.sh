#!/usr/bin/env bash
# Line and branch coverage of the library's sources (src/) by the test suite:
# builds with --coverage into its own directory, runs every test, prints a
# text summary and writes an HTML report. A measurement, not a gate: only a
# failing build or test fails it. The tests' servers count from several
# threads at once, so the counters are updated atomically
# (-fprofile-update=atomic); otherwise gcov reads torn counts ("branch taken
# -5") and gcovr stops. Everything it writes is under the build directory.
#
#   COVERAGE_BUILD=dir   build directory (build-coverage); the report goes
#                        to dir/coverage/index.html
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${COVERAGE_BUILD:-$root/build-coverage}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

"$root/scripts/install-deps.sh" gcovr

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O0 -g --coverage -fprofile-update=atomic" -DCMAKE_EXE_LINKER_FLAGS=--coverage \
  -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$build" -j "$jobs"
# Counts from an earlier run would add up with this one.
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "$jobs"

report="$build/coverage"
mkdir -p "$report"
# gcov writes its .gcov files into the folder it runs in: the build's.
cd "$build"
# Branches that only exist for exception unwinding and compiler-generated
# code say nothing about the tests; CMake's compiler checks are no sources.
gcov_options=(--root "$root" --filter "$root/src/" --exclude-directories "$build/CMakeFiles/[0-9.]+"
  --exclude-throw-branches --exclude-unreachable-branches)
gcovr "${gcov_options[@]}" --txt "$report/lines.txt" --html-details "$report/index.html" \
  --print-summary "$build"
gcovr "${gcov_options[@]}" --branches --txt "$report/branches.txt" "$build"
cat "$report/lines.txt" "$report/branches.txt"
echo "HTML report: $report/index.html"
