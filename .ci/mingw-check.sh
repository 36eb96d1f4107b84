#!/usr/bin/env bash
# Checks that the library's own sources compile for 32-bit Windows: every
# src/**/*.cpp goes through the i686 MinGW-w64 compiler (syntax and types
# only, nothing is linked) with the export macro in its dllexport form.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-mingw-w64-i686-win32

cxx=i686-w64-mingw32-g++-win32
command -v "$cxx" >/dev/null || cxx=i686-w64-mingw32-g++
includes=(-Iinclude -Isrc -Isdk/include -I/usr/include/jsoncpp)

failed=0
count=0
while IFS= read -r source; do
  count=$((count + 1))
  if ! "$cxx" -fsyntax-only -std=c++17 -Wall -Wextra -Werror -DCONFIGDEVICE_BUILDING \
      "${includes[@]}" "$source"; then
    echo "mingw-check: $source does not compile for Windows" >&2
    failed=$((failed + 1))
  fi
done < <(find src -name '*.cpp' | sort)
echo "mingw-check: $count sources, $failed failed"
[ "$failed" -eq 0 ]
