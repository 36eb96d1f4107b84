#!/usr/bin/env bash
# Builds the whole test suite as 32-bit x86 (-m32: long and size_t of 32
# bits, as on the library's Windows target) and runs it. JsonCpp,
# GoogleTest and the HTTP library come from Debian's i386 packages through
# multiarch; they are Multi-Arch: same, so the amd64 packages stay installed
# beside them.
#
#   M32_BUILD=dir   build directory (build-m32)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${M32_BUILD:-build-m32}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

scripts/install-deps.sh
i386=(libjsoncpp-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libcpp-httplib-dev:i386 libssl-dev:i386
      libcurl4-openssl-dev:i386 libmicrohttpd-dev:i386 libgnutls28-dev:i386 libpugixml-dev:i386)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
# With a new architecture the package lists may not know i386 yet.
if ! apt-cache policy libjsoncpp-dev:i386 | grep -q 'Candidate: [0-9]'; then
  apt-get update -qq
fi
scripts/install-deps.sh g++-multilib "${i386[@]}"

# Only the i386 packages' files may be found; the benchmark program is not
# part of this build (its library is installed for amd64 alone).
export PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32 \
  -DCMAKE_LIBRARY_ARCHITECTURE=i386-linux-gnu -DCMAKE_IGNORE_PATH=/usr/lib/x86_64-linux-gnu/cmake \
  -DCONFIGDEVICE_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
# The build must really be 32-bit: byte 4 of an ELF file is 1 for 32 bits.
elf_class=$(od -An -tx1 -j4 -N1 "$build/src/libConfigDevice.so" | tr -d ' ')
[ "$elf_class" = 01 ] || { echo "m32: the library is not 32-bit" >&2; exit 1; }
ctest --test-dir "$build" --output-on-failure -j "$jobs"
