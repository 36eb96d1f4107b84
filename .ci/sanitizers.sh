#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer and runs it; any sanitizer report fails the run.
#
#   SANITIZER_BUILD=dir   build directory (build-sanitizers)
#   CXX=clang++           another compiler (default g++)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SANITIZER_BUILD:-build-sanitizers}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cxx="${CXX:-g++}"

scripts/install-deps.sh

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
# The benchmark program replaces the allocation functions, which the
# sanitizers' own allocator does not allow; it stays out of this build.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DCONFIGDEVICE_BUILD_BENCH=OFF

# Test discovery runs the test program at build time: it gets the same
# options as the run.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="report_objects=1"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
