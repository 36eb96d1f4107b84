#!/usr/bin/env bash
# Installs the project into a staging prefix and uses it as another project
# would: builds and runs examples/consumer through the CMake package and
# through pkg-config, builds the Debian packages and checks what they hold
# (then builds the consumer against their unpacked contents), and checks
# docs/items.md against the library.
#
#   PACKAGE_BUILD=dir   build directory (build-package), configured anew
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${PACKAGE_BUILD:-build-package}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# dpkg-shlibdeps (dpkg-dev) and file find the packages' dependencies.
scripts/install-deps.sh dpkg-dev file

work="$(mktemp -d /tmp/configdevice-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
passed=0

pass() {
  passed=$((passed + 1))
  echo "ok: $*"
}
fail() {
  echo "FAILED: $*" >&2
  echo "package: $passed passed, 1 failed"
  exit 1
}
# Fails unless the listing ($1) has a line matching the pattern ($2).
expect_line() {
  grep -Eq -- "$2" <<<"$1" || fail "$3: nothing matches '$2'"
}

# ---- Build and staged install ------------------------------------------------
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCONFIGDEVICE_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs"
DESTDIR="$stage" cmake --install "$build"
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
prefix="$stage/usr"

staged="$(cd "$prefix" && find . \( -type f -o -type l \) | sort)"
for path in "$libdir/libConfigDevice.so.0.1.0" "$libdir/libConfigDevice.so.0" "$libdir/libConfigDevice.so" \
            "$libdir/libDeviceNetSdk.so.0" "$libdir/libDeviceNetSdkSim.so.0" "$libdir/libSimDevice.so.0" \
            include/ConfigDevice/ConfigDevice.h include/ConfigDevice/ConfigDeviceItems.h \
            include/ConfigDevice/DeviceNetSdk.h "$libdir/cmake/ConfigDevice/ConfigDeviceConfig.cmake" \
            "$libdir/cmake/ConfigDevice/ConfigDeviceConfigVersion.cmake" "$libdir/pkgconfig/configdevice.pc" \
            bin/kxconfig bin/kxdevice share/bash-completion/completions/kxconfig \
            share/bash-completion/completions/kxdevice share/man/man1/kxconfig.1 share/man/man1/kxdevice.1; do
  expect_line "$staged" "^\./${path//./\\.}\$" "staged install"
done
soname="$(readelf -d "$prefix/$libdir/libConfigDevice.so.0.1.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"
[ "$soname" = libConfigDevice.so.0 ] || fail "SONAME is '$soname', not libConfigDevice.so.0"
pass "staged install holds the libraries with their SONAME links, headers, CMake package and .pc files"

# ---- Consumer through the CMake package ----------------------------------------
cmake -S examples/consumer -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix"
found="$(sed -n 's/^ConfigDevice_DIR:PATH=//p' "$work/consumer-cmake/CMakeCache.txt")"
[ "$found" = "$prefix/$libdir/cmake/ConfigDevice" ] || fail "find_package took ConfigDevice from '$found'"
cmake --build "$work/consumer-cmake"
"$work/consumer-cmake/consumer" | tee "$work/consumer-cmake.out"
grep -q "query-set-commit cycle: ok" "$work/consumer-cmake.out" || fail "consumer built with find_package"
pass "consumer built with find_package(ConfigDevice) runs the query-set-commit cycle"

# ---- Consumer through pkg-config -----------------------------------------------
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
pc_prefix="$(cd "$(pkg-config --variable=prefix configdevice)" && pwd)"
[ "$pc_prefix" = "$(cd "$prefix" && pwd)" ] || fail "configdevice.pc points at '$pc_prefix'"
[ "$(pkg-config --modversion configdevice)" = 0.1.0 ] || fail "configdevice.pc version"
make -C examples/consumer OUT="$work/consumer-pkgconfig"
LD_LIBRARY_PATH="$prefix/$libdir" "$work/consumer-pkgconfig" | tee "$work/consumer-pkgconfig.out"
grep -q "query-set-commit cycle: ok" "$work/consumer-pkgconfig.out" || fail "consumer built with pkg-config"
unset PKG_CONFIG_PATH
pass "consumer built with pkg-config runs the query-set-commit cycle"

# ---- Debian packages -----------------------------------------------------------
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
runtime="$(ls "$build"/libconfigdevice0_*.deb)"
dev="$(ls "$build"/libconfigdevice-dev_*.deb)"
for deb in "$runtime" "$dev"; do
  echo "== $(basename "$deb")"
  dpkg-deb -I "$deb"
  dpkg-deb -c "$deb"
done

listing="$(dpkg-deb -c "$runtime")"
for pattern in "^-.* \./usr/$libdir/libConfigDevice\.so\.0\.1\.0\$" \
               "^l.* \./usr/$libdir/libConfigDevice\.so\.0 -> libConfigDevice\.so\.0\.1\.0\$" \
               "^l.* \./usr/$libdir/libDeviceNetSdk\.so\.0 -> " "^l.* \./usr/$libdir/libSimDevice\.so\.0 -> " \
               "^l.* \./usr/$libdir/libDeviceNetSdkSim\.so\.0 -> " \
               "^-.* \./usr/bin/kxconfig\$" "^-.* \./usr/bin/kxdevice\$" \
               "^-.* \./usr/share/bash-completion/completions/kxconfig\$" \
               "^-.* \./usr/share/bash-completion/completions/kxdevice\$" \
               "^-.* \./usr/share/man/man1/kxconfig\.1\$" "^-.* \./usr/share/man/man1/kxdevice\.1\$"; do
  expect_line "$listing" "$pattern" "$(basename "$runtime")"
done
depends="$(dpkg-deb -f "$runtime" Depends)"
expect_line "$depends" "(^|, )libjsoncpp[0-9]+( |,|$)" "Depends of $(basename "$runtime")"
expect_line "$depends" "(^|, )libstdc\+\+6( |,|$)" "Depends of $(basename "$runtime")"
dpkg-deb --ctrl-tarfile "$runtime" | tar -tf - | grep -q '^\./shlibs$' || fail "no shlibs file in the runtime package"
pass "runtime package: versioned libraries with SONAME links; Depends: $depends"

listing="$(dpkg-deb -c "$dev")"
for pattern in "^l.* \./usr/$libdir/libConfigDevice\.so -> libConfigDevice\.so\.0\$" \
               " \./usr/include/ConfigDevice/ConfigDevice\.h\$" " \./usr/include/ConfigDevice/DeviceNetSdk\.h\$" \
               " \./usr/$libdir/pkgconfig/configdevice\.pc\$" " \./usr/$libdir/pkgconfig/devicenetsdk\.pc\$" \
               " \./usr/$libdir/cmake/ConfigDevice/ConfigDeviceConfig\.cmake\$" \
               " \./usr/$libdir/cmake/ConfigDevice/ConfigDeviceConfigVersion\.cmake\$" \
               " \./usr/$libdir/cmake/ConfigDevice/ConfigDeviceTargets\.cmake\$"; do
  expect_line "$listing" "$pattern" "$(basename "$dev")"
done
depends="$(dpkg-deb -f "$dev" Depends)"
expect_line "$depends" "(^|, )libconfigdevice0 \(= 0\.1\.0\)" "Depends of $(basename "$dev")"
expect_line "$depends" "(^|, )libjsoncpp-dev(,|$)" "Depends of $(basename "$dev")"
pass "development package: header, linker names, .pc and CMake files; Depends: $depends"

# The packages' files alone are enough to build and run a consumer.
for deb in "$runtime" "$dev"; do dpkg-deb -x "$deb" "$work/debroot"; done
cmake -S examples/consumer -B "$work/consumer-deb" -DCMAKE_PREFIX_PATH="$work/debroot/usr"
cmake --build "$work/consumer-deb"
"$work/consumer-deb/consumer" | grep -q "query-set-commit cycle: ok" || fail "consumer built on the packages' files"
pass "consumer built on the unpacked packages runs the query-set-commit cycle"

# ---- Item reference ------------------------------------------------------------
cmake -DPROGRAM="$build/docs/itemsdoc" -DDOC="$root/docs/items.md" -DMODE=check -DOUT="$work/items.md" \
  -P docs/ItemsDoc.cmake || fail "docs/items.md is out of date"
pass "docs/items.md matches the library"

echo "package: $passed passed, 0 failed"
