#!/usr/bin/env bash
# Builds the library, the stand-in SDK, the tools and the test suite as
# 32-bit Windows programs and DLLs with MinGW-w64, and runs the suite under
# Wine through CTest's cross-compiling emulator.
#
# JsonCpp (Debian's source package) and GoogleTest (/usr/src/googletest) are
# cross-built into a prefix inside the build folder; CLI11 is header-only and
# its Debian headers are copied there. Every DLL and program lands in
# build-windows/bin beside the MinGW runtime DLLs (libgcc, libstdc++,
# winpthread), which stay DLLs: one C++ runtime for all modules, so that an
# exception thrown in one DLL is caught in another.
#
#   WINDOWS_BUILD=dir   build directory (build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/${WINDOWS_BUILD:-build-windows}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "$jobs" -gt 6 ] && jobs=6
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/toolchains/mingw-w64-i686.cmake"
triplet=i686-w64-mingw32

# ---- Debian packages ------------------------------------------------------
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
# apt-get source needs a deb-src entry; Debian 12 lists its archives in the
# deb822 format, so the entry is a file of its own in that format.
src_list=/etc/apt/sources.list.d/debian-src.sources
if [ ! -f "$src_list" ]; then
  cat > "$src_list" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get update -qq
fi
if ! apt-cache policy wine32:i386 | grep -q 'Candidate: [0-9]'; then
  apt-get update -qq
fi
scripts/install-deps.sh g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 googletest dpkg-dev

cxx=$triplet-g++-posix
gcc_dir=$(dirname "$($cxx -print-libgcc-file-name)")

# ---- Wine -----------------------------------------------------------------
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko prompts
mkdir -p "$WINEPREFIX"

# ---- JsonCpp, GoogleTest and CLI11 for Windows ----------------------------
cross_build() {  # name source-dir cmake-options...; the output goes to a log, shown on failure
  local name=$1 source=$2 log="$deps/$1.log"
  shift 2
  echo "windows: cross-building $name"
  { cmake -S "$source" -B "$deps/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
    cmake --build "$deps/build-$name" -j "$jobs" &&
    cmake --install "$deps/build-$name"; } >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}
mkdir -p "$deps"
if [ ! -f "$prefix/lib/pkgconfig/jsoncpp.pc" ]; then
  rm -rf "$deps/jsoncpp-src"
  mkdir -p "$deps/jsoncpp-src"
  (cd "$deps/jsoncpp-src" && apt-get source -qq libjsoncpp >/dev/null) \
    || { echo "windows: apt-get source libjsoncpp failed" >&2; exit 1; }
  jsoncpp_source=$(find "$deps/jsoncpp-src" -mindepth 1 -maxdepth 1 -type d -name 'libjsoncpp-*' | head -1)
  # A DLL: Json::Value crosses the library's boundary, so every module must
  # share one copy of JsonCpp.
  cross_build jsoncpp "$jsoncpp_source" -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF -DBUILD_OBJECT_LIBS=OFF \
    -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_EXAMPLE=OFF
fi
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cross_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
fi
if [ ! -f "$prefix/share/cmake/CLI11/CLI11Config.cmake" ]; then
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/CLI "$prefix/include/"
  cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"
fi

# ---- libcurl for Windows --------------------------------------------------
# The SDK's network logins. Debian's source package, built with Schannel
# (Windows' own TLS: no OpenSSL to ship) for HTTP and HTTPS alone. With
# Schannel libcurl takes Windows' SSPI for Digest too, which Wine does not
# have and which knows no SHA-256: the Digest code is switched to libcurl's
# own by renaming its SSPI guard (a macro nothing defines). The prefix keeps
# the build while the source version and the options stay the same.
curl_options=(-DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF
  -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DENABLE_UNIX_SOCKETS=OFF
  -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON)
curl_dsc=$(apt-get source --print-uris -qq curl | grep -o "curl_[^ ']*\.dsc" | head -1)
[ -n "$curl_dsc" ] || { echo "windows: apt-get source knows no curl" >&2; exit 1; }
curl_key="$curl_dsc own-digest ${curl_options[*]}"
curl_stamp="$prefix/share/curl-build-key"
if [ ! -f "$prefix/lib/pkgconfig/libcurl.pc" ] || [ "$(cat "$curl_stamp" 2>/dev/null)" != "$curl_key" ]; then
  rm -rf "$deps/curl-src" "$deps/build-curl"
  mkdir -p "$deps/curl-src"
  (cd "$deps/curl-src" && apt-get source -qq curl >/dev/null) \
    || { echo "windows: apt-get source curl failed" >&2; exit 1; }
  curl_source=$(find "$deps/curl-src" -mindepth 1 -maxdepth 1 -type d -name 'curl-*' | head -1)
  sed -i 's/USE_WINDOWS_SSPI/USE_WINDOWS_SSPI_DIGEST/g' "$curl_source"/lib/vauth/digest.c \
    "$curl_source"/lib/vauth/digest_sspi.c "$curl_source"/lib/http_digest.c
  sed -i '/^struct digestdata {/,/^};/ s/USE_WINDOWS_SSPI/USE_WINDOWS_SSPI_DIGEST/' "$curl_source"/lib/urldata.h
  [ "$(grep -c USE_WINDOWS_SSPI_DIGEST "$curl_source"/lib/urldata.h)" = 1 ] \
    || { echo "windows: libcurl's Digest guard is not where it was" >&2; exit 1; }
  cross_build curl "$curl_source" "${curl_options[@]}"
  mkdir -p "$(dirname "$curl_stamp")"
  echo "$curl_key" > "$curl_stamp"
fi

# ---- The Linux kxdevice ---------------------------------------------------
# The Windows network tests run against the simulated device on loopback; it
# has no Windows build (its servers are Linux's), so it is built natively.
linux="$build/linux"
echo "windows: building the Linux kxdevice"
{ cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONFIGDEVICE_BUILD_TESTS=OFF -DCONFIGDEVICE_BUILD_BENCH=OFF &&
  cmake --build "$linux" -j "$jobs" --target kxdevice; } >"$deps/linux-kxdevice.log" 2>&1 \
  || { cat "$deps/linux-kxdevice.log" >&2; exit 1; }

# ---- The project ----------------------------------------------------------
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/bin" -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DCONFIGDEVICE_BUILD_BENCH=OFF -DCONFIGDEVICE_TEST_KXDEVICE="$linux/tools/kxdevice/kxdevice"
cmake --build "$build" -j "$jobs"

# The programs find their DLLs beside them: the MinGW runtime and JsonCpp
# are copied next to the project's own.
cp "$gcc_dir/libgcc_s_dw2-1.dll" "$gcc_dir/libstdc++-6.dll" "/usr/$triplet/lib/libwinpthread-1.dll" \
   "$prefix"/bin/*.dll "$build/bin/"
export WINEPATH="$build/bin"

# Both DLLs must really be 32-bit Windows DLLs.
for dll in ConfigDevice.dll DeviceNetSdk.dll; do
  $triplet-objdump -f "$build/bin/$dll" | grep -q 'file format pei-i386' \
    || { echo "windows: $dll is not a 32-bit Windows DLL" >&2; exit 1; }
done

# A running wineserver and a first program make the prefix before the tests
# start; without them the first tests race to create it and stall.
wineserver -p
trap 'wineserver -k || true' EXIT
wine cmd /c exit
ctest --test-dir "$build" --output-on-failure -j "$jobs"
